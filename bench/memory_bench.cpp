// Peak memory (getrusage's ru_maxrss) of the headless program over a long bot session: at
// the start, after the launch, after the first (long) game and after many more, so that growth
// from game to game shows. Prints figures; it passes or fails nothing.
#include <sys/resource.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "host/desktop/tools/bot.h"
#include "host/desktop/tools/run_session.h"

using namespace pobbly;

namespace {
long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;  // kilobytes on Linux
}
}  // namespace

int main(int argc, char** argv) {
  int games = argc > 1 ? std::atoi(argv[1]) : 30;
  long atStart = peakKilobytes();
  CommandLine cl;
  cl.headless = cl.autoplay = true;
  cl.games = games;
  std::string error;
  int code = 0;
  auto session = RunSession::open(cl, error, code);
  if (!session) {
    std::fprintf(stderr, "memory_bench: %s\n", error.c_str());
    return 1;
  }
  Director& d = session->director();
  HeadlessBackend backend(d, session->application());
  Bot bot(d, *session->settableClock(),
          BotOptions{.games = games, .seed = cl.seed, .skipGuide = true, .clockAt = std::nullopt});
  long afterFirst = 0;
  double firstSeconds = 0, longest = 0;
  // The peak after game 10 and after each tenfold count of games: a session that holds only
  // what its present needs prints one flat line from game 10 on.
  std::vector<std::pair<int, long>> marks;
  bot.onGameEnd([&](const BotGame& g) {
    if (g.number == 1) {
      afterFirst = peakKilobytes();
      firstSeconds = g.gameSeconds;
    }
    if (g.gameSeconds > longest) longest = g.gameSeconds;
    for (int m = 10; m <= games; m *= 10)
      if (g.number == m) marks.emplace_back(m, peakKilobytes());
  });
  bot.prepare();
  session->beforeLaunch();
  backend.start();
  backend.runFrames(1);
  backend.drawFrame();  // the first frame pictured, as a windowed start would
  long afterLaunch = peakKilobytes();
  while (!bot.finished()) {
    bot.act();
    d.step();
  }
  long atEnd = peakKilobytes();
  std::printf(
      "peak memory (ru_maxrss), kB: start %ld, after launch and first frame %ld, after game 1 (%.0f s) %ld, "
      "after %d games (%.0f s simulated, longest game %.0f s) %ld\n",
      atStart, afterLaunch, firstSeconds, afterFirst, games, double(d.frameIndex()) / 60.0, longest, atEnd);
  std::printf("growth: launch %ld kB, first game %ld kB", afterLaunch - atStart, afterFirst - afterLaunch);
  if (games > 1) std::printf(", games 2 to %d %ld kB", games, atEnd - afterFirst);
  std::printf("\n");
  if (!marks.empty()) {
    std::printf("peak after game:");
    for (auto& [game, kb] : marks) std::printf(" %d: %ld kB", game, kb);
    std::printf("; game 10 to %d: %+ld kB\n", games, atEnd - marks.front().second);
  }
  d.end();
  return 0;
}
