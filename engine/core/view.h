// The drawing surface: its size in pixels and the design resolution mapped onto it.
#pragma once

#include "engine/core/geometry.h"

namespace pobbly {

enum class ResolutionPolicy { ExactFit };

class DrawingView {
 public:
  void setFrameSize(int width, int height) { frameW_ = width; frameH_ = height; }
  int frameWidth() const { return frameW_; }
  int frameHeight() const { return frameH_; }
  // Exact fit: each axis scaled on its own, so the design area fills the frame with no border.
  void setDesignResolution(Size design, ResolutionPolicy policy) { design_ = design; policy_ = policy; }
  Size designResolution() const { return design_; }
  ResolutionPolicy policy() const { return policy_; }
  float scaleX() const { return design_.width > 0 ? frameW_ / design_.width : 1; }
  float scaleY() const { return design_.height > 0 ? frameH_ / design_.height : 1; }
  // A point in frame pixels (origin top left, y down) in design points (origin bottom left).
  Vec2 toDesign(float px, float py) const {
    return {px / scaleX(), design_.height - py / scaleY()};
  }

 private:
  int frameW_ = 480, frameH_ = 854;
  Size design_{480, 854};
  ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
};

}  // namespace pobbly
