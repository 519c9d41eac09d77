/*
 * Turns finger movement into positions of the container node and keeps those positions within a
 * range worked out from the view size and the scaled content size. A touch is first only tracked,
 * then becomes a drag, and on release may hand over to a scheduled glide. The drag measures
 * velocity_ and the glide uses it up, so stopGlide clears it wherever another source takes charge
 * of the offset. Offset changes go through moveContainerTo, which tells the delegate; swapping the
 * container is the exception and sends no notice.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/render/draw_context.h"

namespace pobbly {

namespace {

// Scheduling, unscheduling and isGliding must all use this one key, or a running glide could not
// be found and stopped.
constexpr const char* kGlideKey = "ScrollView::glide";

// All four corners are needed because the transform may rotate: a 100 by 50 view turned by 90
// degrees gives a box 50 wide and 100 high. At other angles the upright box is larger than the
// view itself.
Rect boundsOf(const Affine& t, Size s) {
  Vec2 corners[4] = {t.apply({0, 0}), t.apply({s.width, 0}), t.apply({0, s.height}), t.apply({s.width, s.height})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

bool ancestorsAndSelfVisible(const Node& node) {
  for (const Node* n = &node; n; n = n->parent())
    if (!n->isVisible()) return false;
  return true;
}

}  // namespace

ScrollView::ScrollView(Director& director) : Layer(director) {
  setTouchEnabled(true, kScrollViewTouchPriority, false);
  // Installs an empty node, so container_ is never null and the other methods use it without a
  // check.
  setContainer(nullptr);
}

std::shared_ptr<ScrollView> ScrollView::create(Director& director, Size viewSize, std::shared_ptr<Node> container) {
  auto view = makeNode<ScrollView>(director);
  view->setViewSize(viewSize);
  if (container) view->setContainer(std::move(container));
  return view;
}

void ScrollView::setViewSize(Size size) {
  viewSize_ = size;
  // The qualified call matters: this class's own setContentSize resizes the container, not the
  // view.
  Layer::setContentSize(size);
}

void ScrollView::setContainer(std::shared_ptr<Node> container) {
  if (!container) container = Node::create(director_);
  // The old node has to be removed while container_ still points to it. The member also keeps it
  // alive until the assignment below.
  if (container_) removeChild(container_.get(), true);
  stopGlide();
  container_ = std::move(container);
  container_->setIgnoreAnchorForPosition(false);
  // With the anchor at the origin the position is that of the container's lower left corner, and
  // scaling keeps that corner in place. minContainerOffset relies on both.
  container_->setAnchorPoint({0, 0});
  container_->setPosition(0, 0);
  addChild(container_);
}

void ScrollView::setContentSize(Size size) {
  // During a drag the offset is left alone, so the content does not jump under the finger; the
  // next move clamps against the new size.
  container_->setContentSize(size);
  // The old offset may lie outside the new range.
  if (!dragging_) moveContainerTo(clamped(contentOffset()));
}

Size ScrollView::contentSize() const { return container_->contentSize(); }

Vec2 ScrollView::contentOffset() const { return container_->position(); }

// A view 480 wide over content 800 wide gives -320 at scale 1. At scale 0.5 the content is 400
// wide and the result is 80, above the maximum of 0, which is how clamped recognises content
// smaller than the view.
Vec2 ScrollView::minContainerOffset() const {
  Size c = container_->contentSize();
  return {viewSize_.width - c.width * container_->scaleX(), viewSize_.height - c.height * container_->scaleY()};
}

Vec2 ScrollView::clamped(Vec2 o) const {
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  // A container narrower than the view keeps its left edge at the view's; one lower than the
  // view keeps its top edge at the view's top.
  o.x = lo.x >= hi.x ? hi.x : std::clamp(o.x, lo.x, hi.x);
  // A view 300 high over content 200 high gives lo.y = 100, which puts the content's top at 300.
  // The test also keeps std::clamp from being called with its bounds reversed, which is undefined.
  o.y = lo.y >= hi.y ? lo.y : std::clamp(o.y, lo.y, hi.y);
  return o;
}

void ScrollView::setContentOffset(Vec2 offset) {
  stopGlide();
  moveContainerTo(clamped(offset));
}

void ScrollView::moveContainerTo(Vec2 offset) {
  // An unchanged offset sends no notice. Otherwise the position is set first, so the delegate
  // reads the new offset. The delegate is a plain pointer and must outlive its registration here.
  if (offset == container_->position()) return;
  container_->setPosition(offset);
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

Rect ScrollView::viewRectInWorld() const { return boundsOf(nodeToWorldTransform(), viewSize_); }

bool ScrollView::isGliding() const { return isScheduled(kGlideKey); }

bool ScrollView::onTouchBegan(const Touch& touch) {
  // One finger at a time; only on the visible part of the view.
  if (tracking_ || !ancestorsAndSelfVisible(*this)) return false;
  if (!viewRectInWorld().contains(touch.location) || !isInsideClipsAbove(*this, touch.location)) return false;
  // A finger coming down catches a gliding container where it is.
  stopGlide();
  tracking_ = true;
  dragging_ = false;
  touchId_ = touch.id;
  lastPoint_ = touch.location;
  lastMoveFrame_ = director_.frameIndex();
  velocity_ = {0, 0};
  return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
  if (!tracking_ || touch.id != touchId_) return;
  if (!dragging_) {
    // lastPoint_ stays at the touch-down point until the threshold is passed, so the first drag
    // step covers the whole distance: 5 points do nothing, then 9 points scroll by 9 in an
    // unscaled view.
    if (length(touch.location - touch.startLocation) <= kDragThreshold) return;
    // A drag: any button under the finger lets go, and the touch is the view's from now on.
    dragging_ = true;
    director_.touchDispatcher().takeOver(touch.id, this);
  }
  // Converting both points cancels the view's position but keeps its scale: in a view shown at
  // double size, 10 world points move the container by 5.
  Vec2 delta = convertToNodeSpace(touch.location) - convertToNodeSpace(lastPoint_);
  if (direction_ == ScrollDirection::Vertical) delta.x = 0;
  if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
  uint64_t now = director_.frameIndex();
  // Several moves can arrive within one frame, and the minimum of 1 avoids dividing by zero. A
  // step of 12 points after 3 frames gives a speed of 4.
  float frames = static_cast<float>(std::max<uint64_t>(1, now - lastMoveFrame_));
  velocity_ = delta * (1.0f / frames);
  lastMoveFrame_ = now;
  lastPoint_ = touch.location;

  Vec2 target = contentOffset() + delta;
  Vec2 inRange = clamped(target);
  if (bounceable_) {
    // Past an end the container follows at a reduced rate.
    Vec2 past = target - inRange;
    Vec2 current = contentOffset() - clamped(contentOffset());
    // Only pulling further out is slowed. From offset 0, a pull of 10 moves the container to 5;
    // moving back by 3 then gives 2 at the full rate.
    bool deeper = std::fabs(past.x) > std::fabs(current.x) || std::fabs(past.y) > std::fabs(current.y);
    if (deeper) target = contentOffset() + delta * kPastEndRate;
  } else {
    target = inRange;
  }
  moveContainerTo(target);
}

void ScrollView::onTouchEnded(const Touch& touch) {
  if (!tracking_ || touch.id != touchId_) return;
  bool wasDragging = dragging_;
  tracking_ = dragging_ = false;
  if (!wasDragging) return;
  // A release 4 frames after the last move still glides, one 5 frames after does not. A container
  // past its end springs back either way.
  if (director_.frameIndex() - lastMoveFrame_ > static_cast<uint64_t>(kStillFrames)) velocity_ = {0, 0};
  if (wantsGlide()) schedule(kGlideKey, 0, [this] { glide(); });
}

void ScrollView::onTouchCancelled(const Touch& touch) {
  if (!tracking_ || touch.id != touchId_) return;
  tracking_ = dragging_ = false;
  // A cancelled touch never coasts; with no speed left, only the spring back can start.
  velocity_ = {0, 0};
  if (wantsGlide()) schedule(kGlideKey, 0, [this] { glide(); });
}

// Decides both whether a release starts the glide and whether each frame continues it.
bool ScrollView::wantsGlide() const {
  return length(velocity_) >= kMinGlideSpeed || (bounceable_ && clamped(contentOffset()) != contentOffset());
}

void ScrollView::glide() {
  Vec2 o = contentOffset() + velocity_;
  velocity_ = velocity_ * kGlideDecay;
  if (length(velocity_) < kMinGlideSpeed) velocity_ = {0, 0};
  Vec2 inRange = clamped(o);
  if (inRange != o) {
    if (bounceable_) {
      // Past an end: no more gliding, the container springs back.
      velocity_ = {0, 0};
      Vec2 back = inRange - o;
      // Each frame covers a quarter of what is left: 8 points past the end become 6, then 4.5.
      // Shares alone would never arrive, so the last half point is jumped, and wantsGlide can then
      // turn false.
      o = length(back) < 0.5f ? inRange : o + back * kSpringBack;
    } else {
      // At an end the glide stops along that axis.
      if (inRange.x != o.x) velocity_.x = 0;
      if (inRange.y != o.y) velocity_.y = 0;
      o = inRange;
    }
  }
  moveContainerTo(o);
  if (!wantsGlide()) stopGlide();
}

void ScrollView::stopGlide() {
  velocity_ = {0, 0};
  unschedule(kGlideKey);
}

void ScrollView::onExit() {
  // If tracking_ stayed set after leaving mid-touch, onTouchBegan would refuse every later touch.
  tracking_ = dragging_ = false;
  stopGlide();
  Layer::onExit();
}

void ScrollView::visit(DrawContext& dc) {
  if (!isVisible()) return;
  if (!clipping_) {
    Layer::visit(dc);
    return;
  }
  // The clip follows the transform the view is drawn with, so it moves with a sliding scene.
  dc.pushClip(boundsOf(dc.transform() * nodeToParentTransform(), viewSize_));
  Layer::visit(dc);
  dc.popClip();
}

// The search starts at the parent, so a scroll view's own rectangle is not tested here;
// onTouchBegan checks that separately.
bool isInsideClipsAbove(const Node& node, Vec2 worldPoint) {
  for (const Node* n = node.parent(); n; n = n->parent())
    if (auto* view = dynamic_cast<const ScrollView*>(n);
        view && view->isClippingToBounds() && !view->viewRectInWorld().contains(worldPoint))
      return false;
  return true;
}

}  // namespace pobbly
