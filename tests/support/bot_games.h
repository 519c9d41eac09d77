// Whole games played by the desktop program's bot on the headless backend, in this process,
// with the proof each game recorded: for the proof tests, the rank server's end-to-end tests
// and the proof fixture.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "game/play/new_game_view.h"
#include "host/desktop/tools/bot.h"
#include "host/desktop/window/command_line.h"
#include "host/desktop/window/desktop_host.h"
#include "host/desktop/tools/run_session.h"
#include "host/desktop/tools/settable_clock.h"

namespace pobbly::test {

struct PlayedGame {
  BotGame game;
  GameProof proof;
};

struct BotRun {
  int games = 1;
  uint64_t seed = 1;
  std::optional<int64_t> clockAt;  // every game's start clock; the bot's own when not given
  std::string rankServer;          // where the game's requests go; none when empty
  std::string deviceId;            // the installation's device id; the seed's (Bot::deviceIdFor) when empty
  std::string dataDir;             // the program's data folder; a fresh world's when empty
  // Text settings the installation holds before the launch (keys of other parts of the game).
  std::vector<std::pair<std::string, std::string>> texts;
  // After the last game, how long to go on (at about the real pace) for the requests in flight.
  std::chrono::seconds settle{0};
  // Every game's clock starts this far behind the real one and never passes it (the wall
  // clock's reading from then on), in place of clockAt: a server that requires tickets.
  std::optional<int64_t> wallClockLead;
  // Game time stands still while requests are in flight, as the desktop program's bot against a
  // rank server does: a game's ticket reaches it at its start, however slow the machine is.
  bool awaitReplies = false;
};

struct BotRunResult {
  std::vector<PlayedGame> games;
  std::string error;
  size_t inFlight = 0;  // requests still unanswered at the end
  std::vector<HttpRequest> sent;
};

inline NewGameView* gameViewOf(Director& d) {
  Scene* scene = d.currentScene();
  if (!scene) return nullptr;
  for (auto& c : scene->children())
    if (auto* v = dynamic_cast<NewGameView*>(c.get())) return v;
  return nullptr;
}

inline BotRunResult playBotGames(const BotRun& run) {
  BotRunResult out;
  CommandLine cl;
  cl.headless = true;
  cl.autoplay = true;
  cl.games = run.games;
  cl.seed = run.seed;
  cl.rankServer = run.rankServer;
  cl.dataDir = run.dataDir;
  int code = 0;
  auto session = RunSession::open(cl, out.error, code);
  if (!session) return out;
  Director& d = session->director();
  // The installation's device is the run's (a fresh world's, or the data folder's from now on).
  const std::string device = run.deviceId.empty() ? Bot::deviceIdFor(run.seed) : run.deviceId;
  {
    std::ofstream id(std::filesystem::path(session->world().dataDir) / DesktopHost::kDeviceIdFile);
    id << device << "\n";
  }
  HeadlessBackend backend(d, session->application());
  Bot bot(d, *session->settableClock(),
          BotOptions{.games = run.games,
                     .seed = run.seed,
                     .skipGuide = true,
                     .clockAt = run.clockAt,
                     .wallClock = run.wallClockLead.has_value(),
                     .wallClockLead = run.wallClockLead});
  bot.onGameEnd([&](const BotGame& g) {
    NewGameView* v = gameViewOf(d);
    if (!v || !v->finishedProof()) return;
    out.games.push_back({g, *v->finishedProof()});
    // A game with no rank server does not ask the host for its device: it is the world's.
    if (out.games.back().proof.device.empty()) out.games.back().proof.device = device;
  });
  bot.prepare();
  for (const auto& [key, value] : run.texts) d.settings().setString(key, value);
  session->beforeLaunch();
  if (!backend.start()) {
    out.error = "the application did not start";
    return out;
  }
  while (!bot.finished() && !d.hasEnded()) {
    bot.act();
    if (run.awaitReplies && d.http().inFlight() > 0) d.http().awaitReplies(std::chrono::seconds(10));
    backend.runFrames(1);
  }
  auto until = std::chrono::steady_clock::now() + run.settle;
  while (d.http().inFlight() > 0 && std::chrono::steady_clock::now() < until) {
    backend.runFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out.inFlight = d.http().inFlight();
  out.sent = d.http().sent();
  d.end();
  return out;
}

}  // namespace pobbly::test
