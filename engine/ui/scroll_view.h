// A scroll view: a viewport of a fixed size that shows part of a larger container node, cut to
// the view's rectangle in every renderer. A finger drags the container; after release it
// glides on and slows down over a few frames. The offset (the container's position in the
// view) is kept inside the scrollable range unless the view bounces, in which case a drag may
// pull past an end and the container springs back on release.
//
// The view takes touches before menus and shares them: a touch that comes down on a button
// inside the view presses the button as usual, but once the finger has moved more than
// kDragThreshold points the view takes the touch over, the button lets go, and the finger
// scrolls instead.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/layer.h"

namespace pobbly {

class ScrollView;

// Told whenever the offset changes (a drag, the glide, a set offset).
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView* view) = 0;
};

enum class ScrollDirection { Horizontal, Vertical, Both };

// Before menus (kMenuTouchPriority), so a drag can win over a button under the finger.
constexpr int kScrollViewTouchPriority = kMenuTouchPriority - 1;

class ScrollView : public Layer {
 public:
  // How far a finger moves before a touch becomes a drag, in design points.
  static constexpr float kDragThreshold = 8;
  // The glide's speed is multiplied by this every frame; it stops below kMinGlideSpeed.
  static constexpr float kGlideDecay = 0.9f;
  static constexpr float kMinGlideSpeed = 0.5f;  // points per frame
  // A release this many frames after the last move starts no glide: the finger had stopped.
  static constexpr int kStillFrames = 4;
  // A bouncing view pulled past an end follows the finger at this rate, and springs back by
  // this share of the distance every frame after release.
  static constexpr float kPastEndRate = 0.5f;
  static constexpr float kSpringBack = 0.25f;

  explicit ScrollView(Director& director);
  // A view of the size whose container is the given node (a new empty node when null).
  static std::shared_ptr<ScrollView> create(Director& director, Size viewSize,
                                            std::shared_ptr<Node> container = nullptr);
  const char* className() const override { return "ScrollView"; }

  void setViewSize(Size size);
  Size viewSize() const { return viewSize_; }
  // Replaces the container; the new one starts at offset (0, 0).
  void setContainer(std::shared_ptr<Node> container);
  Node* container() const { return container_.get(); }
  // The container's content size: the scrollable area.
  void setContentSize(Size size);
  Size contentSize() const;

  void setDirection(ScrollDirection d) { direction_ = d; }
  ScrollDirection direction() const { return direction_; }
  void setBounceable(bool b) { bounceable_ = b; }
  bool isBounceable() const { return bounceable_; }
  void setClippingToBounds(bool clip) { clipping_ = clip; }
  bool isClippingToBounds() const { return clipping_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

  // The container's position in the view, clamped to the scrollable range: x from
  // viewWidth - contentWidth to 0, y from viewHeight - contentHeight to 0 (a container smaller
  // than the view stays at its left and top edges). Only a drag of a bouncing view goes past.
  void setContentOffset(Vec2 offset);
  Vec2 contentOffset() const;
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const { return {0, 0}; }

  // The view's rectangle in world (design) coordinates.
  Rect viewRectInWorld() const;
  bool isDragging() const { return dragging_; }
  bool isGliding() const;

  bool onTouchBegan(const Touch& touch) override;
  void onTouchMoved(const Touch& touch) override;
  void onTouchEnded(const Touch& touch) override;
  void onTouchCancelled(const Touch& touch) override;
  void onExit() override;
  void visit(DrawContext& dc) override;

 private:
  Vec2 clamped(Vec2 offset) const;
  // Moves the container there and tells the delegate.
  void moveContainerTo(Vec2 offset);
  // One frame after release: the glide, then (bouncing) the spring back into range.
  void glide();
  void stopGlide();
  bool wantsGlide() const;

  Size viewSize_;
  std::shared_ptr<Node> container_;
  ScrollDirection direction_ = ScrollDirection::Both;
  bool bounceable_ = true;
  bool clipping_ = true;
  ScrollViewDelegate* delegate_ = nullptr;

  bool tracking_ = false;
  bool dragging_ = false;
  int touchId_ = 0;
  Vec2 lastPoint_;
  uint64_t lastMoveFrame_ = 0;
  Vec2 velocity_;  // points per frame, in the view's coordinates
};

// Whether a world point lies inside every clipping scroll view above the node, i.e. whether
// it is drawn there at all: a button scrolled out of its view cannot be pressed.
bool isInsideClipsAbove(const Node& node, Vec2 worldPoint);

}  // namespace pobbly
