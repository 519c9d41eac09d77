// The heap that checking proofs holds, as a worker of the rank server checks each one (read from
// its bytes, then played again on a headless world of its own), counted over every operator
// new: for the proof files given (bot games recorded by record_proof), then for the heaviest
// proof the reading bounds let through (tests/heap/worst_proof.h) with a tenth, half and all of
// maxInputs, which shows what grows with the input. Prints figures; it passes or fails nothing.
//   proof_memory [PROOF_FILE...]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/play/proof_check.h"
#include "tests/heap/heap_count.h"
#include "tests/heap/worst_proof.h"

using namespace pobbly;

namespace {

void measure(const std::string& what, const std::string& bytes, const ProofBounds& bounds) {
  const size_t before = test::heapHeld();
  test::resetHeapPeak();
  auto t0 = std::chrono::steady_clock::now();
  std::string error;
  std::optional<GameProof> proof = decodeProof(bytes, bounds, error);
  if (!proof) {
    std::printf("%-28s refused: %s\n", what.c_str(), error.c_str());
    return;
  }
  const size_t read = test::heapPeak() - before;
  ProofReplay r = replayProof(*proof, POBBLY_DEFAULT_ASSETS);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%-28s %6zu inputs %6llu frames -> %-9s  peak %7.2f MB (reading it %6.2f MB)  %.3f s\n", what.c_str(),
              proof->input.size(), static_cast<unsigned long long>(proof->frames),
              std::string(outcomeWord(r)).c_str(), (test::heapPeak() - before) / 1e6, read / 1e6, seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const ProofBounds bounds;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    measure(argv[i], bytes.str(), bounds);
  }
  std::string error;
  const GameProof game = test::recordedProof(error);
  if (game.input.empty()) {
    std::fprintf(stderr, "proof_memory: tests/proofs/bot-seed-7.proof: %s\n", error.c_str());
    return 1;
  }
  for (size_t inputs : {bounds.maxInputs / 10, bounds.maxInputs / 2, bounds.maxInputs}) {
    ProofBounds b = bounds;
    b.maxInputs = inputs;
    measure("heaviest, " + std::to_string(inputs) + " inputs", encodeProof(test::heaviestProof(game, b)), bounds);
  }
  measure("heaviest, long settings", encodeProof(test::heaviestProof(game, bounds, test::Filler::Settings)), bounds);
  return 0;
}
