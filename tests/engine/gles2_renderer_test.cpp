// The OpenGL ES 2 renderer on an offscreen EGL context (Mesa's surfaceless platform): where
// design points land in pixels, which way pictures face, the clip, tinting, blending, drawing
// into a texture, reading frames back and starting over after a lost context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/gles2/egl_offscreen.h"
#include "tests/support/render_checks.h"

namespace pobbly {
namespace {

using namespace render_checks;

// An offscreen GLES2 output; the test is skipped, with the reason, where no context can be made.
class Gles2Output : public ::testing::Test {
 protected:
  bool open(int w, int h, bool keepFrames = true) {
    std::string why;
    target_.reset();  // its context goes first, so the new one stays current
    target_ = EglOffscreenTarget::create(w, h, &why, keepFrames);
    if (!target_) {
      skipReason_ = "no OpenGL ES 2 context: " + why;
      return false;
    }
    return true;
  }
  Renderer& r() { return target_->renderer(); }
  void fill(TextureHandle tex, BlendMode blend, Rect rect, Color4 c) {
    auto v = quad(rect, c);
    r().drawTriangles(tex, blend, v.data(), v.size());
  }
  Image frame() {
    Image img;
    EXPECT_TRUE(r().readPixels(img));
    return img;
  }
  std::unique_ptr<EglOffscreenTarget> target_;
  std::string skipReason_;
};

#define OPEN_OR_SKIP(...) \
  if (!open(__VA_ARGS__)) GTEST_SKIP() << skipReason_

struct Probe {
  int x, y;
  bool inside;
};

// Exact fit: each axis scaled on its own, design origin bottom left. A letterboxed mapping, or
// one without the flip from GL's bottom-up rows to the picture's top-down rows, fails a probe.
TEST_F(Gles2Output, DesignPointsLandOnPixelsByExactFit) {
  struct Case {
    const char* name;
    int w, h;
    Rect rect;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"proportional",
       48,
       85,
       {{0, 0}, {240, 427}},
       {{5, 80, true}, {20, 45, true}, {5, 5, false}, {40, 80, false}, {28, 60, false}}},
      {"stretched",
       100,
       100,
       {{0, 0}, {120, 213.5f}},
       {{3, 97, true}, {20, 97, true}, {3, 78, true}, {30, 97, false}, {3, 70, false}}},
      {"top right",
       100,
       100,
       {{240, 427}, {240, 427}},
       {{75, 25, true}, {98, 1, true}, {25, 25, false}, {75, 75, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OPEN_OR_SKIP(c.w, c.h);
    r().setViewport({480, 854}, c.w, c.h);
    r().beginFrame(kBlack);
    fill(0, BlendMode::Alpha, c.rect, kRed);
    r().endFrame();
    Image img = frame();
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(pixel(img, p.x, p.y), p.inside ? kRed : kBlack)) << p.x << "," << p.y;
  }
}

// A picture's top row is drawn at the top whether it comes from an image or from a target
// texture (which GL holds bottom row first).
TEST_F(Gles2Output, PicturesAndTargetTexturesDrawUpright) {
  OPEN_OR_SKIP(40, 40);
  r().setViewport({480, 854}, 40, 40);
  // 2 x 2: red top left, green top right, blue bottom left, white bottom right.
  Image img{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
  TextureHandle picture = r().createTexture(img);
  ASSERT_NE(picture, 0u);
  TextureHandle target = r().createTargetTexture();
  ASSERT_NE(target, 0u);

  r().beginFrame(kBlack);
  r().setTarget(target);
  r().clear(kBlack);
  fill(picture, BlendMode::Alpha, kFull, kWhite);
  r().setTarget(0);
  fill(target, BlendMode::Alpha, kFull, kWhite);
  r().endFrame();
  Image out = frame();
  EXPECT_TRUE(near(pixel(out, 2, 2), kRed));
  EXPECT_TRUE(near(pixel(out, 37, 2), kGreen));
  EXPECT_TRUE(near(pixel(out, 2, 37), kBlue));
  EXPECT_TRUE(near(pixel(out, 37, 37), kWhite));
}

// The same letterbox as the SDL renderer's: a 200 x 100 output shows the design area at x
// 72..128 between bars of the clear colour; drawing, clips and target textures stay inside it.
TEST_F(Gles2Output, LetterboxingKeepsDrawingClipsAndTargetsInsideTheDesignArea) {
  constexpr Color4 kYellow{255, 255, 0, 255};
  OPEN_OR_SKIP(200, 100);
  r().setViewport(Viewport::fit({480, 854}, 200, 100, ResolutionPolicy::ShowAll));
  r().beginFrame(kBlue);
  fill(0, BlendMode::Alpha, {{-1000, -1000}, {3000, 3000}}, kRed);
  Rect leftHalf{{0, 0}, {240, 854}};
  r().setClip(&leftHalf);
  fill(0, BlendMode::Alpha, kFull, kGreen);
  r().setClip(nullptr);
  r().endFrame();
  Image img = frame();
  ASSERT_EQ(img.width, 200) << "the picture holds the bars";
  EXPECT_TRUE(near(pixel(img, 10, 50), kBlue));
  EXPECT_TRUE(near(pixel(img, 70, 50), kBlue));
  EXPECT_TRUE(near(pixel(img, 74, 50), kGreen));
  EXPECT_TRUE(near(pixel(img, 98, 50), kGreen));
  EXPECT_TRUE(near(pixel(img, 102, 50), kRed));
  EXPECT_TRUE(near(pixel(img, 126, 50), kRed));
  EXPECT_TRUE(near(pixel(img, 130, 50), kBlue));

  TextureHandle target = r().createTargetTexture();
  ASSERT_NE(target, 0u);
  r().beginFrame(kBlue);
  r().setTarget(target);
  r().clear(kBlack);
  fill(0, BlendMode::Alpha, {{0, 0}, {240, 427}}, kYellow);  // the bottom-left quarter
  r().setTarget(0);
  fill(target, BlendMode::Alpha, kFull, kWhite);
  r().endFrame();
  img = frame();
  EXPECT_TRUE(near(pixel(img, 80, 75), kYellow));
  EXPECT_TRUE(near(pixel(img, 80, 25), kBlack));
  EXPECT_TRUE(near(pixel(img, 120, 75), kBlack));
  EXPECT_TRUE(near(pixel(img, 10, 75), kBlue));
}

TEST_F(Gles2Output, ClipLimitsDrawingButNotClearing) {
  OPEN_OR_SKIP(100, 100);
  r().setViewport({480, 854}, 100, 100);
  r().beginFrame(kBlack);
  Rect clip{{240, 0}, {240, 427}};  // bottom-right quadrant: pixels x 50..100, y 50..100
  r().setClip(&clip);
  fill(0, BlendMode::Alpha, kFull, kRed);
  r().setClip(nullptr);
  fill(0, BlendMode::Alpha, {{0, 800}, {40, 54}}, kBlue);  // top-left corner, unclipped
  r().endFrame();
  Image img = frame();
  EXPECT_TRUE(near(pixel(img, 75, 75), kRed));
  EXPECT_TRUE(near(pixel(img, 52, 98), kRed));
  EXPECT_TRUE(near(pixel(img, 47, 75), kBlack));
  EXPECT_TRUE(near(pixel(img, 75, 47), kBlack));
  EXPECT_TRUE(near(pixel(img, 2, 2), kBlue));

  // A clear covers the whole target, clip or not, as SDL_RenderClear does.
  r().beginFrame(kBlack);
  r().setClip(&clip);
  r().clear(kGreen);
  r().endFrame();
  img = frame();
  EXPECT_TRUE(near(pixel(img, 10, 10), kGreen));
  EXPECT_TRUE(near(pixel(img, 75, 75), kGreen));
}

TEST_F(Gles2Output, ClipHoldsAcrossTargetChangesAndEmptyClipHidesEverything) {
  OPEN_OR_SKIP(100, 100);
  r().setViewport({480, 854}, 100, 100);
  TextureHandle target = r().createTargetTexture();
  ASSERT_NE(target, 0u);
  r().beginFrame(kBlack);
  Rect left{{0, 0}, {240, 854}};
  r().setClip(&left);
  r().setTarget(target);
  r().clear(kBlack);
  fill(0, BlendMode::Alpha, kFull, kBlue);  // only the texture's left half
  r().setTarget(0);
  r().setClip(nullptr);
  fill(target, BlendMode::Alpha, kFull, kWhite);
  for (Rect empty : {Rect{{100, 100}, {0, 300}}, Rect{{100, 100}, {200, 0}}}) {
    r().setClip(&empty);
    fill(0, BlendMode::Alpha, kFull, kRed);
  }
  r().endFrame();
  Image img = frame();
  EXPECT_TRUE(near(pixel(img, 25, 50), kBlue));
  EXPECT_TRUE(near(pixel(img, 75, 50), kBlack));
  EXPECT_TRUE(near(pixel(img, 25, 5), kBlue));
  EXPECT_TRUE(near(pixel(img, 75, 95), kBlack));
}

// The same numbers as the SDL renderer's blend test: the two must agree.
TEST_F(Gles2Output, TintsAndBlendsAsTheSdlRendererDoes) {
  struct Case {
    const char* name;
    bool textured;
    BlendMode blend;
    Color4 background, colour, want;
  };
  const Case cases[] = {
      {"tinted texel", true, BlendMode::Alpha, kBlack, {255, 128, 0, 255}, {255, 128, 0, 255}},
      {"alpha, untextured", false, BlendMode::Alpha, {100, 100, 100, 255}, {200, 0, 0, 128}, {150, 50, 50, 255}},
      {"alpha, textured", true, BlendMode::Alpha, {100, 100, 100, 255}, {200, 0, 0, 128}, {150, 50, 50, 255}},
      {"additive, untextured",
       false,
       BlendMode::Additive,
       {100, 100, 100, 255},
       {200, 0, 0, 128},
       {200, 100, 100, 255}},
      {"additive, textured", true, BlendMode::Additive, {100, 100, 100, 255}, {200, 0, 0, 128}, {200, 100, 100, 255}},
      {"additive saturates", true, BlendMode::Additive, {200, 200, 200, 255}, {255, 255, 0, 255}, {255, 255, 200, 255}},
  };
  OPEN_OR_SKIP(48, 85);
  r().setViewport({480, 854}, 48, 85);
  TextureHandle white = r().createTexture(solid(2, 2, kWhite));
  ASSERT_NE(white, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r().beginFrame(c.background);
    fill(c.textured ? white : 0, c.blend, kFull, c.colour);
    r().endFrame();
    EXPECT_TRUE(near(pixel(frame(), 24, 40), c.want));
  }
}

// A texel's own alpha weighs it, and the tint multiplies it: a half-transparent green texel
// tinted half grey over red.
TEST_F(Gles2Output, TexelAlphaAndTintCombine) {
  OPEN_OR_SKIP(20, 20);
  r().setViewport({480, 854}, 20, 20);
  TextureHandle tex = r().createTexture(solid(1, 1, {0, 200, 0, 128}));
  ASSERT_NE(tex, 0u);
  r().beginFrame(kRed);
  fill(tex, BlendMode::Alpha, kFull, {128, 128, 128, 255});
  r().endFrame();
  EXPECT_TRUE(near(pixel(frame(), 10, 10), {127, 50, 0, 255}));
}

TEST_F(Gles2Output, ReadPixelsGivesTheLastFinishedFrame) {
  OPEN_OR_SKIP(48, 85);
  r().setViewport({480, 854}, 48, 85);
  Image img;
  EXPECT_FALSE(r().readPixels(img));  // nothing finished yet
  r().beginFrame(kRed);
  r().endFrame();
  r().beginFrame(kBlue);  // the next frame, still being drawn
  ASSERT_TRUE(r().readPixels(img));
  EXPECT_EQ(img.width, 48);
  EXPECT_EQ(img.height, 85);
  EXPECT_TRUE(near(pixel(img, 0, 0), kRed));
  EXPECT_TRUE(near(pixel(img, 47, 84), kRed));
  r().endFrame();
  EXPECT_TRUE(near(pixel(frame(), 20, 20), kBlue));
}

// Without kept frames (a window's case) the output is read as it stands, which holds the frame
// only from its end until the host shows it.
TEST_F(Gles2Output, ReadPixelsWithoutKeptFramesReadsTheOutputUntilShown) {
  OPEN_OR_SKIP(30, 40, /*keepFrames=*/false);
  r().setViewport({480, 854}, 30, 40);
  Image img;
  r().beginFrame(kBlue);
  EXPECT_FALSE(r().readPixels(img));
  r().endFrame();
  ASSERT_TRUE(r().readPixels(img));
  EXPECT_EQ(img.width, 30);
  EXPECT_TRUE(near(pixel(img, 29, 39), kBlue));
  target_->gles2().frameShown();
  EXPECT_FALSE(r().readPixels(img));
}

TEST_F(Gles2Output, BadTexturesAreRefusedAndDestroyedOnesDrawNothing) {
  OPEN_OR_SKIP(48, 85);
  r().setViewport({480, 854}, 48, 85);
  EXPECT_EQ(r().createTexture(Image{}), 0u);
  EXPECT_EQ(r().createTexture(Image{4, 4, std::vector<uint8_t>(8)}), 0u);  // too few bytes
  TextureHandle tex = r().createTexture(solid(2, 2, kRed));
  ASSERT_NE(tex, 0u);
  r().destroyTexture(tex);
  r().destroyTexture(tex);  // twice is harmless
  r().beginFrame(kBlack);
  r().setTarget(tex);  // not a target (and gone): drawing stays on the output
  fill(tex, BlendMode::Alpha, kFull, kWhite);
  auto v = quad(kFull, kRed);
  r().drawTriangles(0, BlendMode::Alpha, v.data(), 2);  // not a whole triangle
  fill(0, BlendMode::Alpha, {{0, 0}, {48, 854}}, kGreen);
  r().endFrame();
  Image img = frame();
  EXPECT_TRUE(near(pixel(img, 24, 40), kBlack));
  EXPECT_TRUE(near(pixel(img, 2, 40), kGreen));
  EXPECT_EQ(target_->gles2().textureCount(), 0u);
}

// After a lost context the old handles mean nothing (they draw nothing, even where a new
// texture got the same GL name) and new uploads work.
TEST_F(Gles2Output, ContextLossForgetsEveryHandle) {
  OPEN_OR_SKIP(20, 20);
  r().setViewport({480, 854}, 20, 20);
  TextureHandle before = r().createTexture(solid(1, 1, kRed));
  ASSERT_NE(before, 0u);
  target_->gles2().contextLost();
  ASSERT_TRUE(target_->gles2().valid()) << target_->gles2().error();
  EXPECT_EQ(target_->gles2().textureCount(), 0u);
  TextureHandle after = r().createTexture(solid(1, 1, kGreen));
  ASSERT_NE(after, 0u);
  EXPECT_NE(after, before);

  r().beginFrame(kBlack);
  fill(before, BlendMode::Alpha, {{0, 0}, {240, 854}}, kWhite);
  fill(after, BlendMode::Alpha, {{240, 0}, {240, 854}}, kWhite);
  r().endFrame();
  Image img = frame();
  EXPECT_TRUE(near(pixel(img, 4, 10), kBlack));
  EXPECT_TRUE(near(pixel(img, 15, 10), kGreen));
}

}  // namespace
}  // namespace pobbly
