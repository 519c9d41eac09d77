// The headless backend: launch, stepping as asked, the lifecycle hooks and pictures of the
// current state.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/application.h"
#include "engine/render/draw_context.h"
#include "tests/support/test_world.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

using test::TestWorld;

// Drives the headless backend over a TestWorld's director, with an application that counts the
// calls it gets and a coloured node that gives the picture something to show. The backend is built
// first, start() launches the application, and frames then advance as runFrames asks. Pictures are
// checked both through a saved PNG and straight from the render target, with design points counted
// from the bottom and pixel rows from the top.
struct CountingApplication : Application {
  explicit CountingApplication(Director& d, bool launches = true)
      : director(d), launches(launches) {}
  bool applicationDidFinishLaunching() override {
    ++launched;
    // Taken during the launch call itself; read after start(), the size could not show that it was
    // set first.
    frameAtLaunch = {director.view().frameWidth(), director.view().frameHeight()};
    return launches;
  }
  void applicationDidEnterBackground() override { ++backgrounds; }
  void applicationWillEnterForeground() override { ++foregrounds; }
  Director& director;
  bool launches;
  int launched = 0, backgrounds = 0, foregrounds = 0;
  std::pair<int, int> frameAtLaunch;
};

TEST(HeadlessBackend, StartSetsTheFrameSizeBeforeLaunchingAndPassesTheAnswerOn) {
  struct Case {
    int w, h;
    bool launches;
  };
  // A width of 0 selects the constructor without a size, which must give 480 x 854.
  for (Case c : {Case{0, 0, true}, Case{300, 500, true}, Case{480, 854, false}}) {
    TestWorld w;
    CountingApplication app(w.d(), c.launches);
    HeadlessBackend backend =
        c.w ? HeadlessBackend(w.d(), app, c.w, c.h) : HeadlessBackend(w.d(), app);
    EXPECT_EQ(backend.start(), c.launches);
    EXPECT_EQ(app.launched, 1);
    EXPECT_EQ(app.frameAtLaunch, std::make_pair(c.w ? c.w : 480, c.w ? c.h : 854));
    EXPECT_EQ(app.backgrounds + app.foregrounds, 0);
  }
}

TEST(HeadlessBackend, RunFramesStepsTheDirectorAndStopsWhenItEnds) {
  TestWorld w;
  CountingApplication app(w.d());
  HeadlessBackend backend(w.d(), app);
  ASSERT_TRUE(backend.start());
  EXPECT_EQ(backend.runFrames(10), 10);
  EXPECT_EQ(w.d().frameIndex(), 10u);
  EXPECT_EQ(backend.runFrames(0), 0);
  // The frame in which the director ends still counts: from index 10 to 15 makes 5 of the 100
  // asked for.
  w.d().addFrameHook([&] {
    if (w.d().frameIndex() == 15) w.d().end();
  });
  EXPECT_EQ(backend.runFrames(100), 5);
  EXPECT_TRUE(w.d().hasEnded());
  EXPECT_EQ(backend.runFrames(3), 0);
}

TEST(HeadlessBackend, BackgroundAndForegroundReachTheApplication) {
  TestWorld w;
  CountingApplication app(w.d());
  HeadlessBackend backend(w.d(), app);
  backend.start();
  backend.enterBackground();
  EXPECT_EQ(app.backgrounds, 1);
  EXPECT_EQ(app.foregrounds, 0);
  backend.enterForeground();
  EXPECT_EQ(app.foregrounds, 1);
}

// A node that fills its content box in one colour, so the picture shows what the scene holds.
class Swatch : public Node {
 public:
  Swatch(Director& d, Color4 c) : Node(d), colour(c) {}
  void draw(DrawContext& dc) override { dc.drawQuad(nullptr, {}, contentSize(), colour); }
  Color4 colour;
};

TEST(HeadlessBackend, ScreenshotPicturesTheCurrentSceneAtTheFrameSize) {
  TestWorld w;
  CountingApplication app(w.d());
  HeadlessBackend backend(w.d(), app, 96, 170);  // a fifth of the design size
  ASSERT_TRUE(backend.start());
  auto layer = w.runLayer();
  auto swatch = makeNode<Swatch>(w.d(), Color4{0, 255, 0, 255});
  // At 96 x 170 this covers pixels x 0..48 and y 85..170, so (10, 160) is inside, (10, 10) above
  // it and (80, 160) to its right.
  swatch->setContentSize({240, 427});  // the design's bottom-left quarter
  layer->addChild(swatch);
  backend.runFrames(1);

  TempDir temp;
  const auto path = temp.path / "shot.png";
  ASSERT_TRUE(backend.screenshot(path.string()));
  SDL_Surface* loaded = IMG_Load(path.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // RGBA32 fixes the byte order as red, green, blue, alpha, whatever format the PNG was loaded in.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, 96);
  EXPECT_EQ(rgba->h, 170);
  auto at = [&](int x, int y) {
    // Rows are stepped by pitch, since SDL may pad them beyond width * 4 bytes.
    auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    return Color4{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(10, 160), (Color4{0, 255, 0, 255}));
  EXPECT_EQ(at(10, 10), (Color4{0, 0, 0, 255}));
  EXPECT_EQ(at(80, 160), (Color4{0, 0, 0, 255}));
  SDL_FreeSurface(rgba);

  // The picture follows the scene: the swatch gone, the frame is the director's clear colour.
  swatch->removeFromParent();
  // Draws again without stepping the director, so only the removed node can change the picture.
  backend.drawFrame();
  Image frame;
  ASSERT_TRUE(backend.target().renderer().readPixels(frame));
  // The green byte of pixel (10, 160): this image has no row padding, so the index is (160 * 96 +
  // 10) * 4 + 1 = 61481.
  EXPECT_EQ(frame.rgba[(160 * 96 + 10) * 4 + 1], 0);
  EXPECT_FALSE(backend.screenshot("/nonexistent-dir/shot.png"));
}

}  // namespace
}  // namespace pobbly
