#include "host/desktop/tools/headless_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/screenshot_path.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "game/scene_kit/game_services.h"
#include "host/desktop/tools/bot.h"
#include "host/desktop/tools/run_session.h"
#include "host/desktop/tools/script_runner.h"
#include "host/desktop/window/desktop_host.h"

namespace pobbly {

namespace {

// Steps the world and writes the periodic pictures: every `every` frames since the launch.
class Stepper {
 public:
  Stepper(Director& d, HeadlessBackend& backend, const CommandLine& cl) : d_(d), backend_(backend), cl_(cl) {
    if (cl.screenshotEvery > 0) every_ = periodFramesFor(cl.screenshotEvery);
  }
  // Runs up to n frames; false when a picture could not be written.
  bool frames(int n) {
    for (int i = 0; i < n && !d_.hasEnded(); ++i) {
      backend_.runFrames(1);
      if (every_ && ++sinceShot_ == every_) {
        sinceShot_ = 0;
        if (!shot(screenshotPath(cl_.screenshot, ++shots_))) return false;
      }
    }
    return ok_;
  }
  bool shot(const std::string& path) {
    std::string why;
    if (backend_.screenshot(path, &why)) return true;
    failure_ = "cannot write " + why;
    ok_ = false;
    return false;
  }
  // The picture of the last frame: the given path, or, when that path numbers a series
  // ("shots/b_%03d.png"), the series' next number.
  bool lastShot() {
    bool numbered = every_ && cl_.screenshot.find('%') != std::string::npos;
    return shot(numbered ? screenshotPath(cl_.screenshot, ++shots_) : cl_.screenshot);
  }
  bool ok() const { return ok_; }
  // What went wrong with the picture that failed: "cannot write PATH: reason".
  const std::string& failure() const { return failure_; }

 private:
  Director& d_;
  HeadlessBackend& backend_;
  const CommandLine& cl_;
  int every_ = 0, sinceShot_ = 0;
  uint64_t shots_ = 0;
  bool ok_ = true;
  std::string failure_;
};

// Every request has ended by then (HttpLimits).
constexpr std::chrono::seconds kBotReplyWait{11};

}  // namespace

int runHeadless(RunSession& session, std::FILE* out, std::FILE* err) {
  const CommandLine& cl = session.commandLine();
  Director& d = session.director();
  HeadlessBackend backend(d, session.application(), cl.width, cl.height);
  Stepper stepper(d, backend, cl);
  auto failed = [&](const std::string& message) {
    std::fprintf(err, "pobbly: %s\n", message.c_str());
    d.end();
    return RunSession::kFailed;
  };

  std::unique_ptr<ScriptRunner> runner;
  std::unique_ptr<Bot> bot;
  // With a rank server the bot's requests are answered in wall time while its games run in
  // game time: before each frame it waits for the replies in flight, so that its uploads and
  // proofs reach the server before it leaves their game.
  const bool talksToServer = !gameServices(d).rankServer.empty();
  if (session.script()) {
    runner = std::make_unique<ScriptRunner>(
        *session.script(), d, *session.settableClock(),
        ScriptRunner::Hooks{[&](int n) { stepper.frames(n); },
                            [&](const std::string& path) { return stepper.shot(path); }});
    runner->applyPrelude();
  } else if (cl.autoplay) {
    bot = std::make_unique<Bot>(
        d, *session.settableClock(),
        BotOptions{.games = cl.games,
                   .seed = cl.seed,
                   .skipGuide = cl.skipGuide,
                   .clockAt = std::nullopt,
                   .wallClock = talksToServer});
    bot->onGameEnd([out](const BotGame& g) {
      std::fprintf(out, "%s\n", Bot::describe(g).c_str());
      std::fflush(out);
    });
    bot->prepare();
    // In a fresh world the device is the seed's too, so one seed sends the same requests.
    if (!session.world().scratchDir.empty()) {
      std::ofstream id(std::filesystem::path(session.world().dataDir) / DesktopHost::kDeviceIdFile);
      id << Bot::deviceIdFor(cl.seed) << "\n";
    }
  }

  session.beforeLaunch();
  auto wallStart = std::chrono::steady_clock::now();
  if (!backend.start()) return failed("the application did not start");

  if (runner) {
    std::string error;
    if (runner->run(error) != 0) {
      std::fprintf(err, "%s\n", error.c_str());
      d.end();
      return RunSession::kFailed;
    }
  } else if (bot) {
    while (!bot->finished() && !d.hasEnded() && stepper.ok()) {
      bot->act();
      if (talksToServer && d.http().inFlight() > 0) d.http().awaitReplies(kBotReplyWait);
      stepper.frames(1);
    }
    // The last game's requests, answered before the world ends.
    while (talksToServer && d.http().inFlight() > 0 && !d.hasEnded() && stepper.ok()) {
      if (!d.http().awaitReplies(kBotReplyWait)) break;
      stepper.frames(1);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::fprintf(out, "%s\n", Bot::summary(bot->games(), double(d.frameIndex()) / 60.0, wall).c_str());
    if (!bot->finished() && stepper.ok())
      return failed("the game ended after " + std::to_string(bot->games().size()) + " of " + std::to_string(cl.games) +
                    " games");
  } else if (session.replay()) {
    ReplayPlayer player(d, *session.replay(), [&](bool background) {
      if (background)
        backend.enterBackground();
      else
        backend.enterForeground();
    });
    while (!player.finished() && !d.hasEnded() && stepper.ok()) {
      player.beforeStep();
      uint64_t before = d.frameIndex();
      stepper.frames(1);
      if (d.frameIndex() == before && !d.hasEnded())
        return failed(cl.replay + ": the replay leaves the game paused at frame " + std::to_string(before));
    }
    player.afterLastStep();
  } else {
    stepper.frames(cl.frames >= 0 ? cl.frames : kDefaultHeadlessFrames);
  }
  if (!stepper.ok()) return failed(stepper.failure());

  if (!cl.screenshot.empty() && !stepper.lastShot()) return failed(stepper.failure());
  std::string error;
  if (!session.writeOutputs(error)) return failed(error);
  d.end();
  return 0;
}

int runHeadless(const CommandLine& cl, std::FILE* out, std::FILE* err) {
  std::string error;
  int code = 0;
  auto session = RunSession::open(cl, error, code);
  if (!session) {
    std::fprintf(err, "%s%s\n", code == RunSession::kMalformed ? "" : "pobbly: ", error.c_str());
    return code;
  }
  return runHeadless(*session, out, err);
}

}  // namespace pobbly
