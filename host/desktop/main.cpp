// The desktop program: the game in a window, or headless for tests and pictures.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "game/app/game_application.h"
#include "host/desktop/command_line.h"
#include "host/desktop/desktop_world.h"

using namespace pobbly;

namespace {

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int runHeadless(const CommandLine& cl, DesktopWorld& world) {
  GameApplication app(*world.director);
  HeadlessBackend backend(*world.director, app);
  if (!backend.start()) {
    std::fprintf(stderr, "pobbly: the application did not start\n");
    return 1;
  }
  int frames = cl.frames >= 0 ? cl.frames : kDefaultHeadlessFrames;
  int every = cl.screenshotEvery > 0 ? std::max(1, static_cast<int>(cl.screenshotEvery * 60 + 0.5)) : 0;
  int shot = 0;
  for (int done = 0; done < frames && !world.director->hasEnded();) {
    int step = every ? std::min(every, frames - done) : frames - done;
    done += backend.runFrames(step);
    if (every && step == every && !backend.screenshot(screenshotPath(cl.screenshot, ++shot))) {
      std::fprintf(stderr, "pobbly: cannot write %s\n", screenshotPath(cl.screenshot, shot).c_str());
      return 1;
    }
  }
  if (!cl.screenshot.empty() && !backend.screenshot(cl.screenshot)) {
    std::fprintf(stderr, "pobbly: cannot write %s\n", cl.screenshot.c_str());
    return 1;
  }
  world.director->end();
  return 0;
}

int runWindowed(const CommandLine& cl, DesktopWorld& world) {
  GameApplication app(*world.director);
  SdlBackend backend(*world.director);
  if (!backend.ok()) {
    std::fprintf(stderr, "pobbly: cannot open a window: %s\n", backend.error().c_str());
    return 1;
  }
  if (cl.screenshotEvery > 0) backend.screenshotEvery(cl.screenshotEvery, cl.screenshot);
  if (!cl.screenshot.empty()) backend.screenshotAtEnd(cl.screenshot);
  if (cl.frames >= 0) backend.stopAfterSteps(static_cast<uint64_t>(cl.frames));
  int rc = backend.run(app);
  world.director->end();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = parseCommandLine(args, error);
  if (!cl) {
    std::fprintf(stderr, "pobbly: %s\n", error.c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (!cl->headless && !hasDisplay()) {
    std::fprintf(stderr,
                 "pobbly: no display found (DISPLAY and WAYLAND_DISPLAY are unset); to run without a window: "
                 "pobbly --headless --frames 240 --screenshot board.png\n");
    return 2;
  }
  auto world = makeDesktopWorld(*cl, error);
  if (!world) {
    std::fprintf(stderr, "pobbly: %s\n", error.c_str());
    return 1;
  }
  return cl->headless ? runHeadless(*cl, *world) : runWindowed(*cl, *world);
}
