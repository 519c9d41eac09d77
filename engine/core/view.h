// The drawing surface: its size in pixels and the design resolution mapped onto it.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/geometry.h"

namespace pobbly {

// Exact fit: each axis scaled on its own, so the design area fills the frame with no border.
// Show all: one scale for both axes, the largest that fits, the design area centred between
// bars (letterboxing), so the picture keeps its proportion.
enum class ResolutionPolicy { ExactFit, ShowAll };

// Where the design area lies on a drawing surface of outputWidth x outputHeight pixels: the
// rectangle (x, y, width, height) in pixels, rows counted from the top.
struct Viewport {
  Size design{480, 854};
  int outputWidth = 480, outputHeight = 854;
  int x = 0, y = 0, width = 480, height = 854;

  static Viewport fit(Size design, int outputWidth, int outputHeight, ResolutionPolicy policy) {
    Viewport v;
    if (design.width > 0 && design.height > 0) v.design = design;
    v.outputWidth = std::max(1, outputWidth);
    v.outputHeight = std::max(1, outputHeight);
    v.width = v.outputWidth;
    v.height = v.outputHeight;
    if (policy == ResolutionPolicy::ShowAll) {
      double scale = std::min(v.outputWidth / double(v.design.width), v.outputHeight / double(v.design.height));
      v.width = std::clamp(int(std::lround(v.design.width * scale)), 1, v.outputWidth);
      v.height = std::clamp(int(std::lround(v.design.height * scale)), 1, v.outputHeight);
      v.x = (v.outputWidth - v.width) / 2;
      v.y = (v.outputHeight - v.height) / 2;
    }
    return v;
  }
  // A point in output pixels (origin top left, y down) in design points (origin bottom left);
  // a point on a bar lies outside the design area.
  Vec2 toDesign(float px, float py) const {
    return {(px - x) * design.width / width, design.height - (py - y) * design.height / height};
  }
};

class DrawingView {
 public:
  void setFrameSize(int width, int height) {
    frameW_ = width;
    frameH_ = height;
  }
  int frameWidth() const { return frameW_; }
  int frameHeight() const { return frameH_; }
  void setDesignResolution(Size design, ResolutionPolicy policy) {
    design_ = design;
    policy_ = policy;
  }
  Size designResolution() const { return design_; }
  ResolutionPolicy policy() const { return policy_; }
  // A window or a browser page keeps the design's proportion whatever policy the game asks for
  // (a phone's screen is filled by exact fit); set by such hosts.
  void setKeepProportion(bool keep) { keepProportion_ = keep; }
  // The colour of the frame outside the design area (the bars), set by the game.
  void setBackdrop(Color4 colour) { backdrop_ = colour; }
  Color4 backdrop() const { return backdrop_; }

  Viewport viewport() const {
    return Viewport::fit(design_, frameW_, frameH_, keepProportion_ ? ResolutionPolicy::ShowAll : policy_);
  }
  float scaleX() const { return design_.width > 0 ? viewport().width / design_.width : 1; }
  float scaleY() const { return design_.height > 0 ? viewport().height / design_.height : 1; }
  // A point in frame pixels (origin top left, y down) in design points (origin bottom left).
  Vec2 toDesign(float px, float py) const { return viewport().toDesign(px, py); }

 private:
  int frameW_ = 480, frameH_ = 854;
  Size design_{480, 854};
  ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
  bool keepProportion_ = false;
  Color4 backdrop_{0, 0, 0, 255};
};

}  // namespace pobbly
