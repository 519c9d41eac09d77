// Plays one bot game headless and writes its proof: record_proof SEED FILE [CLOCK], the game's
// clock starting at CLOCK when given. scripts/record-proof runs it from the release build to make
// the proof the sanitizer build's test plays again; server/bench/proof_load.sh for its load.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/proof/game_proof.h"
#include "tests/support/bot_games.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: record_proof SEED FILE [CLOCK]\n");
    return 2;
  }
  pobbly::test::BotRun bot;
  bot.seed = std::strtoull(argv[1], nullptr, 10);
  if (argc == 4) bot.clockAt = std::strtoll(argv[3], nullptr, 10);
  pobbly::test::BotRunResult run = pobbly::test::playBotGames(bot);
  if (run.games.empty()) {
    std::fprintf(stderr, "record_proof: no game was played: %s\n", run.error.c_str());
    return 1;
  }
  const pobbly::test::PlayedGame& g = run.games.front();
  std::string bytes = pobbly::encodeProof(g.proof);
  std::ofstream out(argv[2], std::ios::binary);
  out << bytes;
  out.close();
  if (!out) {
    std::fprintf(stderr, "record_proof: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("score %d, %llu frames, %zu inputs, %zu bytes\n", g.proof.finalScore,
              static_cast<unsigned long long>(g.proof.frames), g.proof.input.size(), bytes.size());
  return 0;
}
