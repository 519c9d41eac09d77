// What the renderer tests draw and read back: a quad of two triangles, a pixel of a frame, a
// colour compared within a tolerance, and a picture of one colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/renderer.h"

namespace pobbly::render_checks {

constexpr Color4 kBlack{0, 0, 0, 255};
constexpr Color4 kRed{255, 0, 0, 255};
constexpr Color4 kGreen{0, 255, 0, 255};
constexpr Color4 kBlue{0, 0, 255, 255};
constexpr Color4 kWhite{255, 255, 255, 255};
constexpr Rect kFull{{0, 0}, {480, 854}};

// Two triangles covering r, with the texture's top row at the top edge.
inline std::vector<Vertex> quad(Rect r, Color4 c) {
  Vertex bl{{r.minX(), r.minY()}, 0, 1, c}, br{{r.maxX(), r.minY()}, 1, 1, c};
  Vertex tl{{r.minX(), r.maxY()}, 0, 0, c}, tr{{r.maxX(), r.maxY()}, 1, 0, c};
  return {bl, br, tr, bl, tr, tl};
}

inline Color4 pixel(const Image& img, int x, int y) {
  const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult near(Color4 got, Color4 want, int tol = 3) {
  auto off = [&](int a, int b) { return std::abs(a - b) > tol; };
  if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                         << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                         << int(want.b) << "," << int(want.a) << ")";
  return ::testing::AssertionSuccess();
}

inline Image solid(int w, int h, Color4 c) {
  Image img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {c.r, c.g, c.b, c.a});
  return img;
}

}  // namespace pobbly::render_checks
