// The window on a real X server (an Xvfb of the test's own): with SDL's software renderer the
// window's surface goes to the screen through X11's own images, not through a texture of an
// accelerated renderer (OpenGL on the processor, on a virtual display), and after frames that
// drew and showed only what changed, the screen holds exactly the frame the program drew.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/action.h"
#include "engine/core/application.h"
#include "engine/render/sprite.h"
#include "tests/support/test_world.h"

// Last: Xlib's macros (None, Bool, Status) would change the names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pobbly {
namespace {

using test::TestWorld;

// An Xvfb on a free display number, stopped with the object.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~OwnXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct NoApplication : Application {
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
  void applicationWillTerminate() override {}
};

TEST(SdlBackendOnX11, TheSoftwareWindowShowsThroughX11AndTheScreenHoldsTheFrameDrawnAfterPartialFrames) {
  OwnXServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);

  // The main menu's backdrop with a bird flying across it, as the idle menu draws.
  TestWorld w;
  auto scene = Scene::create(w.d());
  auto backdrop = Sprite::create(w.d(), "UI/480.png");
  auto bird = Sprite::create(w.d(), "a/1.png");
  ASSERT_TRUE(backdrop && bird);
  backdrop->setPosition(240, 427);
  bird->setPosition(40, 550);
  scene->addChild(backdrop);
  scene->addChild(bird);
  w.d().runWithScene(scene);
  bird->runAction(MoveBy::create(0.5f, {330.5f, -41.25f}));

  SdlBackendOptions options;
  options.width = 200;  // not the design's proportion: bars left and right
  options.height = 300;
  options.vsync = false;
  options.softwareRenderer = true;
  SdlBackend backend(w.d(), options);
  ASSERT_TRUE(backend.ok()) << backend.error();
  ASSERT_TRUE(backend.drawsChangesOnly());
  // SDL keeps the texture that would carry the surface to the screen as the window's data.
  EXPECT_EQ(SDL_GetWindowData(backend.window(), "_SDL_WindowTextureData"), nullptr)
      << "the surface goes to the screen through another renderer's texture";

  backend.renderer().setKeepFrames(true);
  backend.stopAfterSteps(45);  // the flight and some still frames after it
  NoApplication app;
  ASSERT_EQ(backend.run(app), 0);
  Image drawn;
  ASSERT_TRUE(backend.renderer().readPixels(drawn));

  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(backend.window(), &wm)) << SDL_GetError();
  Display* display = XOpenDisplay(x.display().c_str());
  ASSERT_NE(display, nullptr);
  XImage* shown = XGetImage(display, wm.info.x11.window, 0, 0, unsigned(drawn.width), unsigned(drawn.height),
                            AllPlanes, ZPixmap);
  ASSERT_NE(shown, nullptr);
  int differ = 0;
  for (int y = 0; y < drawn.height; ++y)
    for (int px = 0; px < drawn.width; ++px) {
      const unsigned long p = XGetPixel(shown, px, y);
      const uint8_t* want = &drawn.rgba[size_t(y * drawn.width + px) * 4];
      differ += ((p >> 16) & 0xff) != want[0] || ((p >> 8) & 0xff) != want[1] || (p & 0xff) != want[2];
    }
  XDestroyImage(shown);
  XCloseDisplay(display);
  EXPECT_EQ(differ, 0) << "pixels on the screen that differ from the frame drawn";
}

}  // namespace
}  // namespace pobbly
