/*
 * Converts a clip from design points to output pixels, scaling each axis separately and flipping
 * y, because pixel rows count downwards.
 */
#include "engine/render/renderer.h"

#include <cmath>

namespace pobbly {

PixelClip clipToPixels(const Rect& clip, Size design, int w, int h) {
  PixelClip p;
  p.x0 = std::lround(clip.minX() * w / design.width);
  p.x1 = std::lround(clip.maxX() * w / design.width);
  p.top = std::lround((design.height - clip.maxY()) * h / design.height);
  p.bottom = std::lround((design.height - clip.minY()) * h / design.height);
  return p;
}

}  // namespace pobbly
