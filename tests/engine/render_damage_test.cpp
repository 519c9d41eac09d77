// Frames drawn through the damage renderer onto SDL's software renderer come out pixel for pixel
// as the same frames drawn whole; a frame like the last draws nothing, a moving quad only the
// rectangle around its two places, and what cannot be followed draws whole.
#include <gtest/gtest.h>

#include <functional>

#include "engine/backend/headless/software_renderer.h"
#include "engine/render/damage_renderer.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/render_checks.h"

namespace pobbly {
namespace {

using render_checks::quad;

constexpr Color4 kBackdrop{20, 30, 60, 255};

// One frame: a picture across the screen, a half-transparent quad at x, and a clipped one.
void drawFrame(Renderer& r, TextureHandle picture, float x) {
  r.beginFrame(kBackdrop);
  auto back = quad({{40, 100}, {400, 600}}, {255, 255, 255, 255});
  r.drawTriangles(picture, BlendMode::Alpha, back.data(), back.size());
  auto mover = quad({{x, 300}, {60, 50}}, {255, 40, 40, 160});
  r.drawTriangles(0, BlendMode::Alpha, mover.data(), mover.size());
  const Rect clip{{0, 0}, {240, 854}};
  r.setClip(&clip);
  auto clipped = quad({{x + 100, 500}, {80, 80}}, {40, 200, 40, 255});
  r.drawTriangles(picture, BlendMode::Additive, clipped.data(), clipped.size());
  r.setClip(nullptr);
  r.endFrame();
}

Image framePixels(SoftwareRenderTarget& t) {
  Image out;
  EXPECT_TRUE(t.renderer().readPixels(out));
  return out;
}

TEST(DamageRenderer, PartialFramesMatchWholeFramesPixelForPixel) {
  SoftwareRenderTarget whole(120, 214), partial(120, 214);
  ASSERT_TRUE(whole.valid() && partial.valid());
  const Image picture = test::makeImage(8, 8, [](int x, int y) {
    return Color4{uint8_t(30 * x), uint8_t(30 * y), 120, uint8_t(200 + 5 * x)};
  });
  // As the window draws in this mode: SDL's clipped copies sample a scaled picture otherwise
  // than its whole ones, its triangles the same.
  whole.sdlRenderer().setCopyRectangles(false);
  partial.sdlRenderer().setCopyRectangles(false);
  const TextureHandle a = whole.renderer().createTexture(picture);
  DamageRenderer damage(partial.renderer());
  const TextureHandle b = damage.createTexture(picture);
  whole.renderer().setViewport({480, 854}, 120, 214);
  damage.setViewport({480, 854}, 120, 214);

  for (float x : {10.0f, 10.0f, 30.5f, 55.0f, 55.0f, 200.0f}) {
    SCOPED_TRACE(x);
    drawFrame(whole.renderer(), a, x);
    drawFrame(damage, b, x);
    const Image w = framePixels(whole), p = framePixels(partial);
    ASSERT_EQ(w.rgba.size(), p.rgba.size());
    int differ = 0;
    for (size_t i = 0; i < w.rgba.size(); ++i) differ += w.rgba[i] != p.rgba[i];
    EXPECT_EQ(differ, 0) << "bytes that differ";
  }
}

TEST(DamageRenderer, TheSameFrameDrawsNothingAndAMoveDrawsAroundBothPlaces) {
  SoftwareRenderTarget target(120, 214);
  DamageRenderer damage(target.renderer());
  damage.setViewport({480, 854}, 120, 214);
  drawFrame(damage, 0, 10);
  EXPECT_TRUE(damage.drewLastFrame());
  EXPECT_FALSE(damage.lastDamage()) << "the first frame is drawn whole";
  drawFrame(damage, 0, 10);
  EXPECT_FALSE(damage.drewLastFrame()) << "nothing changed: nothing drawn, nothing to present";
  drawFrame(damage, 0, 30);
  ASSERT_TRUE(damage.drewLastFrame());
  ASSERT_TRUE(damage.lastDamage());
  // The red quad from x 10 to 90 and the clipped green one from 110 to 210, 2 points around.
  const Rect d = *damage.lastDamage();
  EXPECT_FLOAT_EQ(d.minX(), 8);
  EXPECT_FLOAT_EQ(d.maxX(), 212);
  EXPECT_FLOAT_EQ(d.minY(), 298);
  EXPECT_FLOAT_EQ(d.maxY(), 582);
}

TEST(DamageRenderer, WhatItCannotFollowDrawsWhole) {
  struct Case {
    const char* what;
    std::function<void(DamageRenderer&)> between;
  } cases[] = {
      {"the window was exposed", [](DamageRenderer& d) { d.invalidate(); }},
      {"a texture was destroyed", [](DamageRenderer& d) { d.destroyTexture(7); }},
      {"another viewport", [](DamageRenderer& d) { d.setViewport({480, 854}, 240, 427); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoftwareRenderTarget target(120, 214);
    DamageRenderer damage(target.renderer());
    damage.setViewport({480, 854}, 120, 214);
    drawFrame(damage, 0, 10);
    c.between(damage);
    drawFrame(damage, 0, 10);
    EXPECT_TRUE(damage.drewLastFrame());
    EXPECT_FALSE(damage.lastDamage());
  }
  // A renderer that keeps no pixels (a GPU's) gets every changed frame whole.
  test::RecordingRenderer gpu;
  DamageRenderer damage(gpu);
  drawFrame(damage, 0, 10);
  drawFrame(damage, 0, 20);
  EXPECT_TRUE(damage.drewLastFrame());
  EXPECT_FALSE(damage.lastDamage());
  EXPECT_EQ(gpu.draws.size(), 6u) << "two whole frames of three quads";
}

}  // namespace
}  // namespace pobbly
