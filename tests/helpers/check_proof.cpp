// Reads a proof's bytes as the rank server reads a posted one (within its bounds) and plays the
// game again with this build's game and asset pack: check_proof FILE [ASSETS [MIN_INPUTS]].
// Prints the verdict; exits 0 only when the game ends at the proof's last frame with its final
// score (and the proof holds at least MIN_INPUTS input events).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/proof/game_proof.h"
#include "game/play/proof_check.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: check_proof FILE [ASSETS [MIN_INPUTS]]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "check_proof: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  std::optional<pobbly::GameProof> proof = pobbly::decodeProof(bytes.str(), pobbly::ProofBounds{}, error);
  if (!proof) {
    std::fprintf(stderr, "check_proof: %s does not read: %s\n", argv[1], error.c_str());
    return 1;
  }
  const pobbly::ProofReplay replay = pobbly::replayProof(*proof, argc >= 3 ? argv[2] : POBBLY_DEFAULT_ASSETS);
  std::printf("%s: %zu bytes, %llu frames, %zu inputs, score %d; played again: %s at frame %llu, score %d\n", argv[1],
              bytes.str().size(), static_cast<unsigned long long>(proof->frames), proof->input.size(),
              proof->finalScore, std::string(pobbly::outcomeWord(replay)).c_str(),
              static_cast<unsigned long long>(replay.endFrame), replay.finalScore);
  const size_t minInputs = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0;
  if (proof->input.size() < minInputs) {
    std::fprintf(stderr, "check_proof: %zu input events, fewer than %zu\n", proof->input.size(), minInputs);
    return 1;
  }
  return replay.outcome == pobbly::ProofOutcome::Verified ? 0 : 1;
}
