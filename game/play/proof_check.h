// Plays a proof again through the game's own scene on a headless world of its own (settings in
// memory, no drawing, no sound, no host, no network) and tells whether the game ends where the
// proof says it does, with the score it claims. It starts from the state the start table
// (start_state.h) allows, and its only bound is the game's own: the frames the proof holds,
// which its reading bounds. No clock of the machine's enters a verdict.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/proof/game_proof.h"
#include "game/proof/start_state.h"

namespace pobbly {

enum class ProofOutcome {
  Verified,           // the game ends at the proof's last frame with its final score
  StartRefused,       // not played: its start is none the start table allows (startRefusal says why)
  NoEnd,              // no game over by the proof's last frame
  WrongEnd,           // a game over at another frame
  WrongScore,         // a game over at the frame, with another final score
};

struct ProofReplay {
  ProofOutcome outcome = ProofOutcome::NoEnd;
  StartRefusal startRefusal = StartRefusal::None;
  std::string detail;  // for a start refused: which setting, what it held
  uint64_t endFrame = 0;  // the frame of the game over played again, 0 for none
  int32_t finalScore = 0;
};

// The verdict's word: "verified", the start table's word of a start refused, "no_end",
// "wrong_end" or "wrong_score".
std::string_view outcomeWord(const ProofReplay& replay);

// assetsDir: the game's asset pack, whose pictures give the screen its places and sizes.
ProofReplay replayProof(const GameProof& proof, const std::string& assetsDir);

}  // namespace pobbly
