// The desktop program: the game in a window, or headless for tests and pictures.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/director.h"
#include "engine/render/texture.h"
#include "host/desktop/window/command_line.h"
#include "host/desktop/tools/headless_run.h"
#include "host/desktop/window/pause_sign.h"
#include "host/desktop/tools/run_session.h"
#include "host/desktop/tools/watch_run.h"
#include "host/desktop/window/window_state.h"

using namespace pobbly;

namespace {

// Set by SIGTERM and SIGINT: the window's loop then ends as if the window had been closed, so
// a game in play is saved and the store closed before the program exits.
volatile std::sig_atomic_t quitSignal = 0;

void onQuitSignal(int) { quitSignal = 1; }

void catchQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int runWindowed(const CommandLine& cl) {
  catchQuitSignals();
  // SDL's video starts before the world's threads (the settings store's, audio's): see
  // SdlVideoHold. A failure here is the window's to report, after the world's own errors.
  SdlVideoHold video;
  std::string error;
  int code = 0;
  auto session = RunSession::open(cl, error, code);
  if (!session) {
    std::fprintf(stderr, "pobbly: %s\n", error.c_str());
    return code;
  }
  Director& director = session->director();
  // The first screen's pictures decode on threads of their own while the window and its
  // renderer are made (about 4 ms of the start, the splash picture).
  director.textures().decodeAhead(session->application().firstScreenPictures());
  SdlBackendOptions options;
  options.quitRequested = [] { return quitSignal != 0; };
  options.pausedOverlay = drawPauseSign;
  // The audio device opens once the first frame is shown (the splash plays nothing; a sound
  // asked for before then opens it itself).
  options.afterFirstFrame = [&world = session->world()] {
    if (world.sdlAudio) world.sdlAudio->openDevice();
  };
  // The size and fullscreen of the last run, unless --size asks for another size.
  const std::string& dataDir = session->world().dataDir;
  if (auto last = loadWindowState(dataDir)) {
    options.width = last->width;
    options.height = last->height;
    options.fullscreen = last->fullscreen;
  }
  if (cl.width > 0) {
    options.width = cl.width;
    options.height = cl.height;
    options.fullscreen = false;
  }
  SdlBackend backend(director, options);
  if (!backend.ok()) {
    std::fprintf(stderr, "pobbly: cannot open a window: %s\n", backend.error().c_str());
    return 1;
  }
  if (cl.screenshotEvery > 0) backend.screenshotEvery(cl.screenshotEvery, cl.screenshot);
  // A numbered series ("shots/w_%03d.png") is its own record; only a plain path also gets the
  // last frame.
  bool numberedSeries = cl.screenshotEvery > 0 && cl.screenshot.find('%') != std::string::npos;
  if (!cl.screenshot.empty() && !numberedSeries) backend.screenshotAtEnd(cl.screenshot);
  if (cl.frames >= 0) backend.stopAfterSteps(static_cast<uint64_t>(cl.frames));
  // The backend ends the world as its loop leaves: the dump is kept frame by frame.
  session->dumpEveryFrame();
  session->beforeLaunch();
  int rc = backend.run(session->application());
  if (!saveWindowState(dataDir, {backend.windowedWidth(), backend.windowedHeight(), backend.fullscreen()}))
    std::fprintf(stderr, "pobbly: cannot keep the window's size in %s\n", dataDir.c_str());
  if (!backend.shotError().empty()) {
    std::fprintf(stderr, "pobbly: cannot write %s\n", backend.shotError().c_str());
    rc = 1;
  }
  if (!session->writeOutputs(error)) {
    std::fprintf(stderr, "pobbly: %s\n", error.c_str());
    rc = 1;
  }
  director.end();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // A file that passes the size limit (ulimit -f) would kill the program without a word; with
  // the signal ignored the write fails with EFBIG, which every writer handles as a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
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
  if (cl->version) {
    std::printf("pobbly %s\n", POBBLY_VERSION);
    return 0;
  }
  if (!cl->headless && !hasDisplay()) {
    // The command to suggest is the one that was run (build/release/pobbly, /usr/games/pobbly ...).
    const char* self = argc > 0 && argv[0] && *argv[0] ? argv[0] : "pobbly";
    std::fprintf(stderr,
                 "pobbly: no display found (DISPLAY and WAYLAND_DISPLAY are unset); to run without a window: "
                 "%s --headless --frames 240 --screenshot board.png\n",
                 self);
    return 2;
  }
  if (!cl->watch.empty()) {
    if (!cl->headless) catchQuitSignals();
    return runWatch(*cl, stdout, stderr, [] { return quitSignal != 0; });
  }
  return cl->headless ? runHeadless(*cl, stdout, stderr) : runWindowed(*cl);
}
