// rankd_bot_game PORT: one bot game against the rank server on 127.0.0.1:PORT, signed with the
// key in POBBLY_SIGN_KEY, its clock near the real one; prints {"score":N,"answered":true|false}
// once the game's upload and proof have been answered. The page test uses it for a verified row.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/bot_games.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rankd_bot_game PORT SEED\n");
    return 2;
  }
  pobbly::test::BotRun bot;
  bot.seed = std::strtoull(argv[2], nullptr, 10);
  // The bot's clock runs with game time, minutes in seconds: started this far back, its game
  // ends within the server's time window.
  bot.clockAt = static_cast<int64_t>(std::time(nullptr)) - 290;
  bot.rankServer = std::string("http://127.0.0.1:") + argv[1];
  bot.settle = std::chrono::seconds(60);
  pobbly::test::BotRunResult run = pobbly::test::playBotGames(bot);
  if (run.games.empty()) {
    std::fprintf(stderr, "rankd_bot_game: no game: %s\n", run.error.c_str());
    return 1;
  }
  std::printf("{\"score\":%d,\"answered\":%s}\n", run.games[0].game.score, run.inFlight == 0 ? "true" : "false");
  return 0;
}
