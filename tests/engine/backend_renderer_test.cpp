// The SDL renderer on an offscreen software surface: where design points land in pixels, the
// clip, tinting, blending, drawing into a texture and reading frames back.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/backend/headless/software_renderer.h"
#include "tests/support/render_checks.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

using namespace render_checks;

struct Surface {
  SoftwareRenderTarget target;
  Renderer& r;
  Surface(int w, int h) : target(w, h), r(target.renderer()) {}
  void fill(TextureHandle tex, BlendMode blend, Rect rect, Color4 c) {
    auto v = quad(rect, c);
    r.drawTriangles(tex, blend, v.data(), v.size());
  }
  Image frame() {
    Image img;
    EXPECT_TRUE(r.readPixels(img));
    return img;
  }
};

struct Probe {
  int x, y;
  bool inside;
};

struct PlacementCase {
  const char* name;
  int w, h;
  Rect rect;  // design points
  std::vector<Probe> probes;
};

// Exact fit: each axis scaled on its own, y flipped. A letterboxed or uniformly scaled
// mapping, or one without the flip, puts the quad elsewhere and fails a probe.
TEST(SdlRenderer, DesignPointsLandOnPixelsByExactFit) {
  const std::vector<PlacementCase> cases = {
      // bottom-left quarter of a design-proportioned 48 x 85: pixels x 0..24, y 42.5..85
      {"proportional",
       48,
       85,
       {{0, 0}, {240, 427}},
       {{5, 80, true}, {20, 45, true}, {5, 5, false}, {40, 80, false}, {28, 60, false}}},
      // a quarter of the width and of the height on a square 100 x 100: x 0..25, y 75..100
      {"stretched",
       100,
       100,
       {{0, 0}, {120, 213.5f}},
       {{3, 97, true}, {20, 97, true}, {3, 78, true}, {30, 97, false}, {3, 70, false}}},
      // top-right quarter on the square: x 50..100, y 0..50
      {"top right",
       100,
       100,
       {{240, 427}, {240, 427}},
       {{75, 25, true}, {98, 1, true}, {25, 25, false}, {75, 75, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(c.w, c.h);
    s.r.beginFrame(kBlack);
    s.fill(0, BlendMode::Alpha, c.rect, kRed);
    s.r.endFrame();
    Image img = s.frame();
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    for (const Probe& p : c.probes)
      EXPECT_TRUE(near(pixel(img, p.x, p.y), p.inside ? kRed : kBlack)) << p.x << "," << p.y;
  }
}

TEST(SdlRenderer, ClipRectangleLimitsDrawingUntilTurnedOff) {
  Surface s(100, 100);
  s.r.beginFrame(kBlack);
  // bottom-right quadrant in design points: pixels x 50..100, y 50..100
  Rect clip{{240, 0}, {240, 427}};
  s.r.setClip(&clip);
  s.fill(0, BlendMode::Alpha, kFull, kRed);
  s.r.setClip(nullptr);
  s.fill(0, BlendMode::Alpha, {{0, 800}, {40, 54}}, kBlue);  // top-left corner, unclipped
  s.r.endFrame();
  Image img = s.frame();
  EXPECT_TRUE(near(pixel(img, 75, 75), kRed));
  EXPECT_TRUE(near(pixel(img, 52, 98), kRed));
  EXPECT_TRUE(near(pixel(img, 47, 75), kBlack));
  EXPECT_TRUE(near(pixel(img, 75, 47), kBlack));
  EXPECT_TRUE(near(pixel(img, 25, 25), kBlack));
  EXPECT_TRUE(near(pixel(img, 2, 2), kBlue));
}

// SDL forgets its clip when the target changes; ours holds for whichever target is drawn.
TEST(SdlRenderer, ClipHoldsAcrossTargetChanges) {
  Surface s(100, 100);
  TextureHandle target = s.r.createTargetTexture();
  ASSERT_NE(target, 0u);
  s.r.beginFrame(kBlack);
  Rect left{{0, 0}, {240, 854}};
  s.r.setClip(&left);
  s.r.setTarget(target);
  s.r.clear(kBlack);
  s.fill(0, BlendMode::Alpha, kFull, kBlue);  // only the texture's left half
  s.r.setTarget(0);
  s.r.setClip(nullptr);
  s.fill(target, BlendMode::Alpha, kFull, {255, 255, 255, 255});
  s.r.setClip(&left);
  s.r.setTarget(target);
  s.r.setTarget(0);
  s.fill(0, BlendMode::Alpha, {{0, 0}, {480, 100}}, kRed);  // a bottom strip, left half kept
  s.r.endFrame();
  Image img = s.frame();
  EXPECT_TRUE(near(pixel(img, 25, 50), kBlue));
  EXPECT_TRUE(near(pixel(img, 75, 50), kBlack));
  EXPECT_TRUE(near(pixel(img, 25, 97), kRed));
  EXPECT_TRUE(near(pixel(img, 75, 97), kBlack));
}

TEST(SdlRenderer, EmptyClipHidesEverything) {
  Surface s(48, 85);
  s.r.beginFrame(kBlack);
  for (Rect clip : {Rect{{100, 100}, {0, 300}}, Rect{{100, 100}, {200, 0}}}) {
    s.r.setClip(&clip);
    s.fill(0, BlendMode::Alpha, kFull, kRed);
  }
  s.r.endFrame();
  Image img = s.frame();
  for (int y = 0; y < img.height; y += 7)
    for (int x = 0; x < img.width; x += 7) ASSERT_TRUE(near(pixel(img, x, y), kBlack)) << x << "," << y;
}

TEST(SdlRenderer, VertexColourTintsTexelsAndColoursUntexturedTriangles) {
  Surface s(48, 85);
  TextureHandle white = s.r.createTexture(solid(4, 4, {255, 255, 255, 255}));
  TextureHandle green = s.r.createTexture(solid(4, 4, {0, 200, 0, 255}));
  ASSERT_NE(white, 0u);
  ASSERT_NE(green, 0u);
  s.r.beginFrame(kBlack);
  s.fill(white, BlendMode::Alpha, {{0, 0}, {240, 427}}, {255, 128, 0, 255});
  s.fill(green, BlendMode::Alpha, {{240, 0}, {240, 427}}, {255, 255, 255, 255});
  s.fill(green, BlendMode::Alpha, {{0, 427}, {240, 427}}, {128, 128, 128, 255});
  s.fill(0, BlendMode::Alpha, {{240, 427}, {240, 427}}, {10, 20, 30, 255});
  s.r.endFrame();
  Image img = s.frame();
  EXPECT_TRUE(near(pixel(img, 10, 70), {255, 128, 0, 255}));
  EXPECT_TRUE(near(pixel(img, 35, 70), {0, 200, 0, 255}));
  EXPECT_TRUE(near(pixel(img, 10, 20), {0, 100, 0, 255}));
  EXPECT_TRUE(near(pixel(img, 35, 20), {10, 20, 30, 255}));
}

TEST(SdlRenderer, AlphaBlendsOverAndAdditiveAddsOn) {
  struct Case {
    const char* name;
    bool textured;
    BlendMode blend;
    Color4 background, colour, want;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(48, 85);
    TextureHandle tex = c.textured ? s.r.createTexture(solid(2, 2, {255, 255, 255, 255})) : 0;
    s.r.beginFrame(c.background);
    s.fill(tex, c.blend, kFull, c.colour);
    s.r.endFrame();
    EXPECT_TRUE(near(pixel(s.frame(), 24, 40), c.want));
  }
}

// A transition draws the scene into a texture and then the texture onto the screen.
TEST(SdlRenderer, TargetTextureCollectsDrawingAndDrawsBack) {
  Surface s(100, 100);
  TextureHandle target = s.r.createTargetTexture();
  ASSERT_NE(target, 0u);
  int tw = 0, th = 0;
  SDL_QueryTexture(s.target.sdlRenderer().sdlTexture(target), nullptr, nullptr, &tw, &th);
  EXPECT_EQ(tw, 100);
  EXPECT_EQ(th, 100);

  s.r.beginFrame(kBlack);
  s.r.setTarget(target);
  s.r.clear({0, 0, 0, 255});
  s.fill(0, BlendMode::Alpha, {{0, 0}, {240, 427}}, kBlue);  // the texture's bottom-left quarter
  s.r.setTarget(0);
  // The whole texture squeezed into the top half of the screen: its blue quarter lands at
  // x 0..50, y 25..50, and nothing was drawn straight onto the bottom half.
  s.fill(target, BlendMode::Alpha, {{0, 427}, {480, 427}}, {255, 255, 255, 255});
  s.r.endFrame();
  Image img = s.frame();
  EXPECT_TRUE(near(pixel(img, 20, 40), kBlue));
  EXPECT_TRUE(near(pixel(img, 20, 10), kBlack));
  EXPECT_TRUE(near(pixel(img, 75, 40), kBlack));
  EXPECT_TRUE(near(pixel(img, 20, 80), kBlack));
  s.r.destroyTexture(target);
}

// A 200 x 100 output keeps the design's proportion: the design area is the 56 x 100 pixels at
// x 72..128 between bars of the clear colour. Drawing past the design area stays inside it,
// clips are cut from it, target textures have its size and draw back into it.
TEST(SdlRenderer, LetterboxingKeepsDrawingClipsAndTargetsInsideTheDesignArea) {
  constexpr Color4 kGreen{0, 255, 0, 255}, kYellow{255, 255, 0, 255};
  Surface s(200, 100);
  Viewport v = Viewport::fit({480, 854}, 200, 100, ResolutionPolicy::ShowAll);
  ASSERT_EQ(v.x, 72);
  ASSERT_EQ(v.width, 56);
  s.r.setViewport(v);
  s.r.beginFrame(kBlue);
  s.fill(0, BlendMode::Alpha, {{-1000, -1000}, {3000, 3000}}, kRed);
  Rect leftHalf{{0, 0}, {240, 854}};
  s.r.setClip(&leftHalf);
  s.fill(0, BlendMode::Alpha, kFull, kGreen);
  s.r.setClip(nullptr);
  s.r.endFrame();
  Image img = s.frame();
  ASSERT_EQ(img.width, 200) << "the picture holds the bars";
  EXPECT_TRUE(near(pixel(img, 10, 50), kBlue));
  EXPECT_TRUE(near(pixel(img, 70, 50), kBlue));
  EXPECT_TRUE(near(pixel(img, 74, 50), kGreen));
  EXPECT_TRUE(near(pixel(img, 98, 50), kGreen));
  EXPECT_TRUE(near(pixel(img, 102, 50), kRed));
  EXPECT_TRUE(near(pixel(img, 126, 50), kRed));
  EXPECT_TRUE(near(pixel(img, 130, 50), kBlue));

  TextureHandle target = s.r.createTargetTexture();
  ASSERT_NE(target, 0u);
  int tw = 0, th = 0;
  SDL_QueryTexture(s.target.sdlRenderer().sdlTexture(target), nullptr, nullptr, &tw, &th);
  EXPECT_EQ(tw, 56);
  EXPECT_EQ(th, 100);
  s.r.beginFrame(kBlue);
  s.r.setTarget(target);
  s.r.clear(kBlack);
  s.fill(0, BlendMode::Alpha, {{0, 0}, {240, 427}}, kYellow);  // the bottom-left quarter
  s.r.setTarget(0);
  s.fill(target, BlendMode::Alpha, kFull, {255, 255, 255, 255});
  s.r.endFrame();
  img = s.frame();
  EXPECT_TRUE(near(pixel(img, 80, 75), kYellow));
  EXPECT_TRUE(near(pixel(img, 80, 25), kBlack));
  EXPECT_TRUE(near(pixel(img, 120, 75), kBlack));
  EXPECT_TRUE(near(pixel(img, 10, 75), kBlue));
  s.r.destroyTexture(target);
}

// With kept frames (a window asked for a picture at its end) each finished frame is copied, so
// readPixels gives the last one even while the next is being drawn.
TEST(SdlRenderer, ReadPixelsWithKeptFramesGivesTheLastFinishedFrame) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 48, 85, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  {
    SdlRenderer r(sdl, /*keepFrames=*/true);
    Image img;
    EXPECT_FALSE(r.readPixels(img));  // nothing finished yet
    r.beginFrame(kRed);
    r.endFrame();
    r.beginFrame(kBlue);  // the next frame, still being drawn
    ASSERT_TRUE(r.readPixels(img));
    EXPECT_EQ(img.width, 48);
    EXPECT_EQ(img.height, 85);
    EXPECT_TRUE(near(pixel(img, 0, 0), kRed));
    EXPECT_TRUE(near(pixel(img, 47, 84), kRed));
    r.endFrame();
    ASSERT_TRUE(r.readPixels(img));
    EXPECT_TRUE(near(pixel(img, 20, 20), kBlue));
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

// The offscreen target copies a picture out of its surface only when one is asked for: between
// frames it is the last finished frame, and it is read again after each.
TEST(SoftwareRenderTarget, ReadsTheFinishedFrameWhenAsked) {
  Surface s(48, 85);
  Image img;
  EXPECT_FALSE(s.r.readPixels(img));  // nothing finished yet
  s.r.beginFrame(kRed);
  s.r.endFrame();
  EXPECT_TRUE(near(pixel(s.frame(), 47, 84), kRed));
  s.r.beginFrame(kBlue);
  EXPECT_FALSE(s.r.readPixels(img)) << "a frame being drawn is no picture";
  s.r.endFrame();
  EXPECT_TRUE(near(pixel(s.frame(), 20, 20), kBlue));
}

// Without kept frames (the window's case) the output is read as it stands, which is only
// defined between the end of a frame and its present.
TEST(SdlRenderer, ReadPixelsWithoutKeptFramesReadsTheOutputUntilPresent) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 30, 40, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  {
    SdlRenderer r(sdl);
    EXPECT_EQ(r.pixelWidth(), 30);
    Image img;
    r.beginFrame(kBlue);
    EXPECT_FALSE(r.readPixels(img));
    r.endFrame();
    ASSERT_TRUE(r.readPixels(img));
    EXPECT_EQ(img.width, 30);
    EXPECT_TRUE(near(pixel(img, 29, 39), kBlue));
    r.present();
    EXPECT_FALSE(r.readPixels(img));
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

TEST(SdlRenderer, BadTexturesAreRefusedAndDestroyedOnesDrawNothing) {
  Surface s(48, 85);
  EXPECT_EQ(s.r.createTexture(Image{}), 0u);
  EXPECT_EQ(s.r.createTexture(Image{4, 4, std::vector<uint8_t>(8)}), 0u);  // too few bytes
  TextureHandle tex = s.r.createTexture(solid(2, 2, kRed));
  ASSERT_NE(tex, 0u);
  s.r.destroyTexture(tex);
  s.r.destroyTexture(tex);  // twice is harmless
  s.r.beginFrame(kBlack);
  s.fill(tex, BlendMode::Alpha, kFull, {255, 255, 255, 255});
  auto v = quad(kFull, kRed);
  s.r.drawTriangles(0, BlendMode::Alpha, v.data(), 2);  // not a whole triangle
  s.r.endFrame();
  EXPECT_TRUE(near(pixel(s.frame(), 24, 40), kBlack));
  EXPECT_EQ(s.target.sdlRenderer().textureCount(), 0u);
}

TEST(SoftwareRenderTarget, SavePngWritesTheFrameAtItsPixelSize) {
  TempDir temp;
  const auto path = temp.path / "frame.png";
  Surface s(100, 100);
  EXPECT_FALSE(s.target.savePng(path.string()));  // no frame yet
  s.r.beginFrame(kBlack);
  s.fill(0, BlendMode::Alpha, {{0, 0}, {240, 854}}, kRed);  // left half
  s.r.endFrame();
  ASSERT_TRUE(s.target.savePng(path.string()));

  SDL_Surface* loaded = IMG_Load(path.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, 100);
  EXPECT_EQ(rgba->h, 100);
  Image img{rgba->w, rgba->h, {}};
  for (int y = 0; y < rgba->h; ++y) {
    auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
    img.rgba.insert(img.rgba.end(), row, row + rgba->w * 4);
  }
  SDL_FreeSurface(rgba);
  EXPECT_TRUE(near(pixel(img, 10, 50), kRed, 0));
  EXPECT_TRUE(near(pixel(img, 90, 50), kBlack, 0));
  EXPECT_FALSE(s.target.savePng("/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace pobbly
