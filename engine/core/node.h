// The scene graph node. A parent owns its children (shared ownership, so a node that a running
// callback still holds stays alive until the callback returns); everything else keeps weak or
// plain references. Actions and timers of a node run only while it is in the running scene and
// not paused; removing a node with cleanup stops them for good.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace pobbly {

class Action;
struct ActionEntry;
class Director;
class DrawContext;
class FocusStops;

constexpr int kNoTag = -1;

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(Director& director);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static std::shared_ptr<Node> create(Director& director);

  Director& director() const { return director_; }
  virtual const char* className() const { return "Node"; }

  // --- tree ---
  // Adds with the child's own z-order and tag when none are given.
  void addChild(std::shared_ptr<Node> child);
  void addChild(std::shared_ptr<Node> child, int zOrder);
  void addChild(std::shared_ptr<Node> child, int zOrder, int tag);
  void removeChild(Node* child, bool cleanup = true);
  // Removes the first child with the tag; does nothing when there is none.
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  Node* getChildByTag(int tag) const;
  // Children in drawing order: z-order, then order of arrival.
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  Node* parent() const { return parent_; }
  std::shared_ptr<Node> self() { return shared_from_this(); }

  // --- properties ---
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  int zOrder() const { return zOrder_; }
  void setZOrder(int z);
  uint64_t orderOfArrival() const { return arrival_; }

  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(float x, float y) { position_ = {x, y}; }
  // Anchor in fractions of the content size; (0.5, 0.5) is the centre.
  Vec2 anchorPoint() const { return anchor_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  // Layers and scenes place their origin at their position, whatever their anchor.
  void setIgnoreAnchorForPosition(bool v) { ignoreAnchor_ = v; }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  float scale() const { return scaleX_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
  }
  // Degrees, clockwise.
  float rotation() const { return rotation_; }
  void setRotation(float degrees) { rotation_ = degrees; }
  uint8_t opacity() const { return opacity_; }
  void setOpacity(uint8_t o) { opacity_ = o; }
  bool isVisible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }

  // The content rectangle in the parent's coordinates (axis-aligned around any rotation).
  Rect boundingBox() const;
  Affine nodeToParentTransform() const;
  Affine nodeToWorldTransform() const;
  Vec2 convertToNodeSpace(Vec2 worldPoint) const;
  Vec2 convertToWorldSpace(Vec2 nodePoint) const;

  // --- actions ---
  Action* runAction(std::shared_ptr<Action> action);
  void stopAllActions();
  void stopAction(Action* action);
  int numberOfRunningActions() const;

  // --- scheduled callbacks, by key ---
  // Interval in seconds, rounded to whole frames; 0 runs on every frame. Scheduling a key that
  // is already scheduled only changes its interval. A callback scheduled during a frame first
  // runs on a later frame.
  void schedule(std::string_view key, float intervalSeconds, std::function<void()> fn);
  void unschedule(std::string_view key);
  void unscheduleAll();
  bool isScheduled(std::string_view key) const;

  // Pauses or resumes this node's own callbacks and actions (not its children's).
  void pauseSchedulerAndActions() { paused_ = true; }
  void resumeSchedulerAndActions() { paused_ = false; }
  bool isPaused() const { return paused_; }
  // Whether its actions and callbacks advance now: in the running scene and not paused.
  bool isActive() const { return running_ && !paused_; }

  // Stops actions and callbacks of this node and all its descendants.
  void cleanup();

  // --- lifecycle ---
  bool isRunning() const { return running_; }
  virtual void onEnter();
  virtual void onExit();

  // --- drawing ---
  virtual void visit(DrawContext& dc);
  virtual void draw(DrawContext&) {}
  // The opacity it is drawn with: its own times its parents'.
  uint8_t displayedOpacity() const;

  // What the node shows, for state dumps ("UI/kuang.png", a frame name, a text, a number).
  virtual std::string shows() const { return {}; }

  // --- the keyboard's highlight (key_focus.h) ---
  // Adds the focus stops this node offers; true when that answers for its whole subtree, whose
  // nodes are then not asked. A plain node offers none and lets its children answer.
  virtual bool addFocusStops(FocusStops&) { return false; }
  // Shows or takes away its own look of holding the highlight, for a node whose stops say it
  // has one (a button's pressed look).
  virtual void showKeyFocus(bool) {}

 protected:
  Director& director_;

 private:
  void insertChild(std::shared_ptr<Node> child);
  void detachChild(size_t index, bool cleanup);

  std::vector<std::shared_ptr<Node>> children_;
  Node* parent_ = nullptr;
  int tag_ = kNoTag;
  int zOrder_ = 0;
  uint64_t arrival_ = 0;
  Vec2 position_;
  Vec2 anchor_;
  bool ignoreAnchor_ = false;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  uint8_t opacity_ = 255;
  bool visible_ = true;
  Size contentSize_;
  bool running_ = false;
  bool paused_ = false;
  // The live actions the action manager runs for this node, and the count of its live timers,
  // so that stopping or counting a node's actions goes straight to them and looking up the
  // timers of a node that has none (most nodes) scans nothing.
  friend class ActionManager;
  friend class Scheduler;
  mutable std::vector<ActionEntry*> liveActions_;
  mutable int liveTimers_ = 0;
};

// Whether a reference kept with its node's address (a timer's, an action's) is to this very
// living node: ownership is compared, so a new node at a freed node's address is never taken
// for the freed one.
bool refersTo(const std::weak_ptr<Node>& ref, const Node* address, const Node& target);

// Creates a node of type T (constructed with the director first) under shared ownership.
template <class T, class... Args>
std::shared_ptr<T> makeNode(Director& director, Args&&... args) {
  return std::make_shared<T>(director, std::forward<Args>(args)...);
}

}  // namespace pobbly
