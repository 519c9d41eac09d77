// Reading the drawing context's quads as SDL rectangle copies: which quads are rectangles, and
// the source, destination, turn and flips that draw them.
#include "engine/backend/sdl/sdl_quad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pobbly {
namespace {

// One corner of a quad: a screen position in pixels with y growing downwards, and a texture
// position where 0 to 1 spans the whole texture.
struct Corner {
  float x, y, u, v;
};

// bl, br, tr, bl, tr, tl, as the drawing context emits a quad.
std::vector<SDL_Vertex> quad(Corner bl, Corner br, Corner tr, Corner tl, SDL_Color c = {255, 255, 255, 255}) {
  auto vx = [&](Corner k) { return SDL_Vertex{{k.x, k.y}, c, {k.u, k.v}}; };
  return {vx(bl), vx(br), vx(tr), vx(bl), vx(tr), vx(tl)};
}

// A 40 x 20 rectangle centred on (100, 50), turned clockwise on screen by degrees.
std::vector<SDL_Vertex> turned(double degrees, float u0 = 0, float u1 = 1, float v0 = 0, float v1 = 1) {
  // With y pointing down, this rotation turns clockwise for positive angles: at 90 degrees the
  // point (20, 0) right of the centre lands at (100, 70), below it.
  const double a = degrees * std::numbers::pi / 180;
  auto at = [&](float x, float y) {  // x right, y down, about the centre
    return SDL_FPoint{float(100 + x * std::cos(a) - y * std::sin(a)), float(50 + x * std::sin(a) + y * std::cos(a))};
  };
  // The bottom corners take y = +10 because y grows downwards; they also get v1, so v0 belongs to
  // the top edge.
  SDL_FPoint bl = at(-20, 10), br = at(20, 10), tr = at(20, -10), tl = at(-20, -10);
  return quad({bl.x, bl.y, u0, v1}, {br.x, br.y, u1, v1}, {tr.x, tr.y, u1, v0}, {tl.x, tl.y, u0, v0});
}

TEST(SdlQuad, RectanglesBecomeCopiesWithTheirTurnAndFlips) {
  struct Case {
    double degrees;
    float u0, u1, v0, v1;
    SDL_Rect src;
    int flip;
  };
  // Texture coordinates scale by the 64 x 32 texture: 0.25 to 0.75 gives x 16 and width 32, 0.5 to
  // 1 gives y 16 and height 16. Where the first coordinate exceeds the second, the source stays
  // positive and the reversal moves into the flip.
  const Case cases[] = {
      {0, 0, 1, 0, 1, {0, 0, 64, 32}, SDL_FLIP_NONE},      {30, 0.25f, 0.75f, 0.5f, 1, {16, 16, 32, 16}, SDL_FLIP_NONE},
      {-90, 0, 1, 0, 1, {0, 0, 64, 32}, SDL_FLIP_NONE},    {0, 1, 0, 0, 1, {0, 0, 64, 32}, SDL_FLIP_HORIZONTAL},
      {12, 0, 1, 1, 0, {0, 0, 64, 32}, SDL_FLIP_VERTICAL},
  };
  for (const Case& c : cases) {
    SdlCopy copy;
    auto q = turned(c.degrees, c.u0, c.u1, c.v0, c.v1);
    ASSERT_TRUE(quadAsCopy(q.data(), 64, 32, copy)) << c.degrees;
    EXPECT_NEAR(copy.angle, c.degrees, 1e-3) << c.degrees;
    // The destination is the rectangle before its turn, so it is the same in each case: centre
    // (100, 50) less half of 40 x 20 gives (80, 40).
    EXPECT_NEAR(copy.dst.x, 80, 1e-3);
    EXPECT_NEAR(copy.dst.y, 40, 1e-3);
    EXPECT_NEAR(copy.dst.w, 40, 1e-3);
    EXPECT_NEAR(copy.dst.h, 20, 1e-3);
    EXPECT_EQ(copy.src.x, c.src.x) << c.degrees;
    EXPECT_EQ(copy.src.y, c.src.y) << c.degrees;
    EXPECT_EQ(copy.src.w, c.src.w) << c.degrees;
    EXPECT_EQ(copy.src.h, c.src.h) << c.degrees;
    EXPECT_EQ(int(copy.flip), c.flip) << c.degrees;
  }
  SdlCopy fill;
  auto tinted = quad({0, 10, 0, 0}, {10, 10, 0, 0}, {10, 0, 0, 0}, {0, 0, 0, 0}, {10, 20, 30, 40});
  ASSERT_TRUE(quadAsCopy(tinted.data(), 0, 0, fill)) << "an untextured quad is a fill";
  EXPECT_EQ(fill.color.g, 20);
  EXPECT_EQ(fill.color.a, 40);
}

TEST(SdlQuad, WhatNoCopyCanDrawStaysTriangles) {
  SdlCopy copy;
  auto sheared = quad({0, 10, 0, 1}, {10, 10, 1, 1}, {15, 0, 1, 0}, {5, 0, 0, 0});
  EXPECT_FALSE(quadAsCopy(sheared.data(), 8, 8, copy)) << "a parallelogram";
  auto mirrored = quad({0, 0, 0, 1}, {10, 0, 1, 1}, {10, 10, 1, 0}, {0, 10, 0, 0});
  EXPECT_FALSE(quadAsCopy(mirrored.data(), 8, 8, copy)) << "its top edge below its bottom";
  auto uneven = turned(0);
  // Vertex 5 is the top left corner, which only the second triangle uses, so this changes one
  // corner and leaves the shared ones equal.
  uneven[5].color.a = 10;
  EXPECT_FALSE(quadAsCopy(uneven.data(), 8, 8, copy)) << "colours that vary over the quad";
  // 0.1 of 8 texels is 0.8, which no integer source rectangle can start at.
  auto between = turned(0, 0.1f, 1, 0, 1);
  EXPECT_FALSE(quadAsCopy(between.data(), 8, 8, copy)) << "a texture coordinate between texels";
  auto skewedUv = turned(0);
  skewedUv[5].tex_coord.x = 0.5f;
  EXPECT_FALSE(quadAsCopy(skewedUv.data(), 8, 8, copy)) << "texture coordinates not a rectangle";
  auto unshared = turned(0);
  // Vertex 3 repeats the bottom left corner of vertex 0; moving one copy parts the triangles along
  // their diagonal.
  unshared[3].position.x += 1;
  EXPECT_FALSE(quadAsCopy(unshared.data(), 8, 8, copy)) << "two triangles that are not one quad";
}

}  // namespace
}  // namespace pobbly
