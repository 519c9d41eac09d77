// Plays a proof again through the game's own scene on a headless world of its own (settings in
// memory, no drawing, no sound, no host, no network) and tells whether the game ends where the
// proof says it does, with the score it claims.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/proof/game_proof.h"

namespace pobbly {

enum class ProofOutcome {
  Verified,    // the game ends at the proof's last frame with its final score
  Continued,   // the game continued a saved board: it is not played again
  NoEnd,       // no game over by the proof's last frame
  WrongEnd,    // a game over at another frame
  WrongScore,  // a game over at the frame, with another final score
  OverTime,    // the replay ran past its time bound
};

std::string_view outcomeWord(ProofOutcome outcome);

struct ProofReplay {
  ProofOutcome outcome = ProofOutcome::NoEnd;
  uint64_t endFrame = 0;  // the frame of the game over played again, 0 for none
  int32_t finalScore = 0;
};

// assetsDir: the game's asset pack, whose pictures give the screen its places and sizes.
ProofReplay replayProof(const GameProof& proof, const std::string& assetsDir,
                        std::chrono::steady_clock::duration budget = std::chrono::seconds(5));

}  // namespace pobbly
