// The heap that checking one proof holds, as a worker of the rank server checks it (read from
// its posted bytes, then played again on a headless world of its own): for the release build's
// bot game, and for the heaviest proof the reading bounds let through, which plays to the hour
// of maxFrames with maxInputs input events. Both stay under a stated cap: the world's memory is
// bounded by what the bounds let a proof hold.
#include <gtest/gtest.h>

#include "game/play/proof_check.h"
#include "tests/heap/heap_count.h"
#include "tests/heap/worst_proof.h"

namespace pobbly {
namespace {

struct Checked {
  std::optional<GameProof> proof;
  ProofReplay replay;
  size_t readPeak = 0;  // bytes, over what was held before, while it was read
  size_t peak = 0;      // the same, while it was read and played
};

Checked check(const std::string& bytes) {
  Checked c;
  const size_t before = test::heapHeld();
  test::resetHeapPeak();
  {
    std::string error;
    std::optional<GameProof> proof = decodeProof(bytes, {}, error);
    EXPECT_TRUE(proof) << error;
    c.readPeak = test::heapPeak() - before;
    if (proof) c.replay = replayProof(*proof, POBBLY_DEFAULT_ASSETS);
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
  // The caps, from what the bounds let a proof hold. Reading it (as a request thread does before
  // it queues the proof): the events, the clock changes, the inflated form and the texts.
  const size_t readCap =
      bounds.maxInputs * sizeof(GameProof::Input) + bounds.maxClockChanges * sizeof(ClockChange) + 2 * bounds.maxBytes;
  // Checking it (a worker): its events as read, and once more in the director's queue when they
  // all come in one frame; its clock changes; the inflated form, the texts the events carry and
  // their copies in the queue; and a world of a few megabytes (the scene's nodes, actions,
  // particles and caches, alike for any proof: under 1 MB for a bot's game).
  const size_t cap = bounds.maxInputs * (sizeof(GameProof::Input) + sizeof(Director::InputEvent)) +
                     bounds.maxClockChanges * sizeof(ClockChange) + 3 * bounds.maxBytes + (4u << 20);
  const Case cases[] = {
      {"the release build's bot game", encodeProof(game), ProofOutcome::Verified, 4u << 20},
      {"the heaviest proof", heavy, ProofOutcome::NoEnd, cap},
      {"the heaviest proof, its text in settings",
       encodeProof(test::heaviestProof(game, bounds, test::Filler::Settings)), ProofOutcome::StartRefused, cap},
  };
  for (const Case& c : cases) {
    Checked checked = check(c.bytes);
    ASSERT_TRUE(checked.proof) << c.what;
    // The heaviest proof's game is held by its quit prompt to the last frame: all of it played.
    EXPECT_EQ(checked.replay.outcome, c.outcome) << c.what << ": " << outcomeWord(checked.replay);
    EXPECT_LE(checked.readPeak, readCap) << c.what << ": " << checked.readPeak / 1e6 << " MB";
    EXPECT_LE(checked.peak, c.capBytes) << c.what << ": " << checked.peak / 1e6 << " MB";
    std::printf("%s: %.2f MB at most (%.2f MB to read it), under a cap of %.2f MB (%.2f MB)\n", c.what,
                checked.peak / 1e6, checked.readPeak / 1e6, c.capBytes / 1e6, readCap / 1e6);
  }
}

}  // namespace
}  // namespace pobbly
