// The heap that checking one proof holds, as a worker of the rank server checks it (read from
// its posted bytes, then played again on a headless world of its own): for the release build's
// bot game, and for the heaviest proof the reading bounds let through, which plays to the hour
// of maxFrames with maxInputs input events. Both stay under a stated cap: the world's memory is
// bounded by what the bounds let a proof hold.
#include <gtest/gtest.h>

#include "game/proof/proof_check.h"
#include "tests/heap/heap_count.h"
#include "tests/heap/worst_proof.h"

namespace pobbly {
namespace {

struct Checked {
  std::optional<GameProof> proof;
  ProofReplay replay;
  size_t peak = 0;  // bytes, over what was held before
};

Checked check(const std::string& bytes) {
  Checked c;
  const size_t before = test::heapHeld();
  test::resetHeapPeak();
  {
    std::string error;
    std::optional<GameProof> proof = decodeProof(bytes, {}, error);
    EXPECT_TRUE(proof) << error;
    if (proof) c.replay = replayProof(*proof, POBBLY_DEFAULT_ASSETS, std::chrono::seconds(120));
    c.peak = test::heapPeak() - before;
    c.proof = std::move(proof);
  }
  return c;
}

TEST(ProofHeap, CheckingAProofStaysUnderItsCapUpToTheHeaviestTheBoundsAllow) {
  std::string error;
  const GameProof game = test::recordedProof(error);
  ASSERT_GT(game.input.size(), 0u) << error;
  const ProofBounds bounds;
  const GameProof heaviest = test::heaviestProof(game);
  // The heaviest is one the server takes: within every bound, at each bound it can reach.
  const std::string heavy = encodeProof(heaviest);
  EXPECT_LE(heavy.size(), bounds.maxCompressedBytes);
  EXPECT_LE(test::inflatedSize(heaviest), bounds.maxBytes);
  EXPECT_GT(test::inflatedSize(heaviest), bounds.maxBytes - 16);
  EXPECT_EQ(heaviest.input.size(), bounds.maxInputs);
  EXPECT_EQ(heaviest.clock.size(), bounds.maxClockChanges);
  EXPECT_EQ(heaviest.frames, bounds.maxFrames);

  struct Case {
    const char* what;
    std::string bytes;
    ProofOutcome outcome;
    size_t capBytes;
  };
  const Case cases[] = {
      {"the release build's bot game", encodeProof(game), ProofOutcome::Verified, 8u << 20},
      {"the heaviest proof", heavy, ProofOutcome::NoEnd, 64u << 20},
  };
  for (const Case& c : cases) {
    Checked checked = check(c.bytes);
    ASSERT_TRUE(checked.proof) << c.what;
    // The heaviest proof's game is held by its quit prompt to the last frame: all of it played.
    EXPECT_EQ(checked.replay.outcome, c.outcome) << c.what << ": " << outcomeWord(checked.replay.outcome);
    EXPECT_LE(checked.peak, c.capBytes) << c.what << ": " << checked.peak / 1e6 << " MB";
    std::printf("%s: %.2f MB at most\n", c.what, checked.peak / 1e6);
  }
}

}  // namespace
}  // namespace pobbly
