/*
 * Keeps a tree of nodes sorted for drawing and carries entering, leaving, cleanup, drawing and
 * coordinate conversion through it. A parent shares ownership of its children while a child points
 * back with a plain pointer, so attaching and detaching must update both sides. Transforms are
 * computed from the properties on each call, not cached. Actions and timers live in the director's
 * action manager and scheduler, which are called with the node they belong to.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/draw_context.h"

namespace pobbly {

bool refersTo(const std::weak_ptr<Node>& ref, const Node* address, const Node& target) {
  if (address != &target || ref.expired()) return false;
  auto w = target.weak_from_this();
  // Two weak pointers have the same owner exactly when neither orders before the other.
  return !ref.owner_before(w) && !w.owner_before(ref);
}

namespace {
bool drawsBefore(const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
  if (a->zOrder() != b->zOrder()) return a->zOrder() < b->zOrder();
  return a->orderOfArrival() < b->orderOfArrival();
}
}  // namespace

Node::Node(Director& director) : director_(director) {}

Node::~Node() {
  // A child held elsewhere outlives its parent, and its plain back pointer would dangle.
  for (auto& c : children_) c->parent_ = nullptr;
}

std::shared_ptr<Node> Node::create(Director& director) { return makeNode<Node>(director); }

void Node::addChild(std::shared_ptr<Node> child) {
  // Read before the call, because argument evaluation order is unspecified and the move could
  // empty child first.
  int z = child ? child->zOrder_ : 0;
  int tag = child ? child->tag_ : kNoTag;
  addChild(std::move(child), z, tag);
}

void Node::addChild(std::shared_ptr<Node> child, int zOrder) {
  int tag = child ? child->tag_ : kNoTag;
  addChild(std::move(child), zOrder, tag);
}

void Node::addChild(std::shared_ptr<Node> child, int zOrder, int tag) {
  if (!child || child.get() == this) return;
  // Leaving the old parent without cleanup lets actions and timers survive the move.
  if (child->parent_) child->removeFromParent(false);
  child->zOrder_ = zOrder;
  child->tag_ = tag;
  // Arrival order breaks z-order ties: a later child of equal z draws above an earlier one.
  child->arrival_ = director_.nextArrival();
  child->parent_ = this;
  Node* raw = child.get();
  insertChild(std::move(child));
  // Entered only once it is in the list with its parent set, so onEnter sees the finished tree.
  if (running_) raw->onEnter();
}

void Node::insertChild(std::shared_ptr<Node> child) {
  // With z-orders 0, 0, 1, a newly arrived child of z-order 0 lands at index 2.
  auto pos = std::upper_bound(children_.begin(), children_.end(), child, drawsBefore);
  children_.insert(pos, std::move(child));
}

void Node::detachChild(size_t index, bool cleanup) {
  // Keep the child alive until it has left the tree completely.
  std::shared_ptr<Node> child = children_[index];
  // The child is out of the list before onExit runs, but its parent pointer stays set until exit
  // and cleanup are over.
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  if (child->running_) child->onExit();
  if (cleanup) child->cleanup();
  child->parent_ = nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      detachChild(i, cleanup);
      return;
    }
  }
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
  // Untagged nodes carry kNoTag, so a search for it would match the first untagged child.
  if (tag == kNoTag) return nullptr;
  for (const auto& c : children_)
    if (c->tag_ == tag) return c.get();
  return nullptr;
}

void Node::setZOrder(int z) {
  if (z == zOrder_) return;
  zOrder_ = z;
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::shared_ptr<Node>& n) { return n.get() == this; });
  if (it == siblings.end()) return;
  // Holds the node while it is out of the list. Its arrival number is unchanged, so among siblings
  // of the new z-order it sorts by age, not last.
  std::shared_ptr<Node> keep = *it;
  siblings.erase(it);
  parent_->insertChild(std::move(keep));
}

Affine Node::nodeToParentTransform() const {
  Vec2 anchorPts{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
  if (ignoreAnchor_) anchorPts = {0, 0};
  // Rotation is clockwise in degrees, so the angle in the y-up frame is its negative.
  double rad = -rotation_ * std::numbers::pi / 180.0;
  float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
  if (rotation_ == 0) cs = 1, sn = 0;
  Affine t;
  // At 90 degrees cs is about 0 and sn is -1, so (1, 0) maps to (0, -1): a clockwise turn.
  t.a = cs * scaleX_;
  t.b = sn * scaleX_;
  t.c = -sn * scaleY_;
  t.d = cs * scaleY_;
  // Position is where the anchor lands in the parent.
  t.tx = position_.x - (t.a * anchorPts.x + t.c * anchorPts.y);
  // A 100 by 50 node anchored at its centre and placed at (200, 100), unscaled and unrotated, gets
  // tx 150 and ty 75.
  t.ty = position_.y - (t.b * anchorPts.x + t.d * anchorPts.y);
  return t;
}

Affine Node::nodeToWorldTransform() const {
  Affine t = nodeToParentTransform();
  // Each ancestor multiplies from the left, so the node's own transform applies first and the
  // root's last.
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
  return t;
}

// A zero scale on the node or an ancestor makes the determinant 0; inverse() then gives the
// identity and the point comes back unchanged.
Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const { return nodeToWorldTransform().inverse().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

Rect Node::boundingBox() const {
  Affine t = nodeToParentTransform();
  // Rotation or negative scale can make any corner the extreme one, so all four are compared.
  Vec2 pts[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}), t.apply({0, contentSize_.height}),
                 t.apply({contentSize_.width, contentSize_.height})};
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const auto& p : pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

Action* Node::runAction(std::shared_ptr<Action> action) {
  if (!action) return nullptr;
  return director_.actionManager().add(*this, std::move(action), director_.frameIndex());
}

void Node::stopAllActions() { director_.actionManager().removeAll(*this); }
void Node::stopAction(Action* action) { director_.actionManager().remove(*this, action); }
int Node::numberOfRunningActions() const { return director_.actionManager().count(*this); }

void Node::schedule(std::string_view key, float intervalSeconds, std::function<void()> fn) {
  director_.scheduler().schedule(*this, key, intervalSeconds, std::move(fn), director_.frameIndex());
}
void Node::unschedule(std::string_view key) { director_.scheduler().unschedule(*this, key); }
void Node::unscheduleAll() { director_.scheduler().unscheduleAll(*this); }
bool Node::isScheduled(std::string_view key) const { return director_.scheduler().isScheduled(*this, key); }

void Node::cleanup() {
  stopAllActions();
  unscheduleAll();
  director_.notifications().removeAllObservers(this);
  // Children may be removed by the cleanup of others; iterate over a copy.
  auto kids = children_;
  for (auto& c : kids) c->cleanup();
}

void Node::onEnter() {
  running_ = true;
  // An onEnter may change the child list, so the loop walks a copy. Its checks skip children that
  // have left and those addChild has already entered, which it does because running_ is set first.
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
  running_ = false;
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this && c->running_) c->onExit();
}

uint8_t Node::displayedOpacity() const {
  // Integer division rounds down at each level: 128 under a parent of 128 gives 64.
  unsigned o = opacity_;
  for (const Node* p = parent_; p; p = p->parent_) o = o * p->opacity_ / 255;
  return static_cast<uint8_t>(o);
}

void Node::visit(DrawContext& dc) {
  if (!visible_) return;
  dc.pushTransform(nodeToParentTransform());
  size_t i = 0;
  // Children of negative z-order are drawn behind the node's own content. The sorted list puts
  // them first, so the second loop continues from the same index.
  for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(dc);
  draw(dc);
  for (; i < children_.size(); ++i) children_[i]->visit(dc);
  dc.popTransform();
}

}  // namespace pobbly
