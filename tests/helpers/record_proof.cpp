// Plays one bot game headless and writes its proof: record_proof SEED FILE [CLOCK [DEVICE]],
// the game's clock starting at CLOCK when given, played on the installation whose device id is
// DEVICE (32 lowercase hex digits; the seed's own when not given), so that a check from outside
// can post it as that device. scripts/record-proof runs it from the release build to make the
// proof the sanitizer build's test plays again; server/bench/proof_load.sh for its load.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/proof/game_proof.h"
#include "tests/support/bot_games.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: record_proof SEED FILE [CLOCK [DEVICE]]\n");
    return 2;
  }
  pobbly::test::BotRun bot;
  bot.seed = std::strtoull(argv[1], nullptr, 10);
  if (argc >= 4) bot.clockAt = std::strtoll(argv[3], nullptr, 10);
  if (argc == 5) {
    bot.deviceId = argv[4];
    if (!pobbly::isDeviceId(bot.deviceId)) {
      std::fprintf(stderr, "record_proof: the device must be 32 lowercase hex digits, not %s\n", argv[4]);
      return 2;
    }
  }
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
  std::printf("score %d, %llu frames, %zu inputs, %zu bytes, device %s\n", g.proof.finalScore,
              static_cast<unsigned long long>(g.proof.frames), g.proof.input.size(), bytes.size(),
              g.proof.device.c_str());
  return 0;
}
