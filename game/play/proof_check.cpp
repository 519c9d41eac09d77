/*
 * Judges a proof by playing it through: the start is checked first, then the playback is stepped
 * to its finish, and the end it reached is compared with the proof's claims.
 */
#include "game/play/proof_check.h"

#include "game/play/proof_playback.h"

namespace pobbly {

std::string_view outcomeWord(const ProofReplay& replay) {
  switch (replay.outcome) {
    case ProofOutcome::Verified:
      return "verified";
    case ProofOutcome::StartRefused:
      return startRefusalWord(replay.startRefusal);
    case ProofOutcome::NoEnd:
      return "no_end";
    case ProofOutcome::WrongEnd:
      return "wrong_end";
    case ProofOutcome::WrongScore:
      return "wrong_score";
  }
  return "?";
}

ProofReplay replayProof(const GameProof& proof, const std::string& assetsDir) {
  ProofReplay result;
  if (StartCheck start = checkStart(proof.settings); start.refusal != StartRefusal::None) {
    result.outcome = ProofOutcome::StartRefused;
    result.startRefusal = start.refusal;
    result.detail = std::move(start.detail);
    return result;
  }

  {
    // The playback lives only in this block, so its end is copied into the result before its world
    // is taken down.
    ProofPlayback playback(proof, assetsDir);
    while (!playback.finished()) playback.step();
    if (const auto& end = playback.end()) {
      result.endFrame = end->frame;
      result.finalScore = end->finalScore;
    }
  }
  // A game over is at frame 1 or later, so 0 can mean none. The frame is compared before the
  // score: a proof of 5000 frames whose game ends at 4990 is WrongEnd, even with the score equal.
  if (result.endFrame == 0)
    result.outcome = ProofOutcome::NoEnd;
  else if (result.endFrame != proof.frames)
    result.outcome = ProofOutcome::WrongEnd;
  else if (result.finalScore != proof.finalScore)
    result.outcome = ProofOutcome::WrongScore;
  else
    result.outcome = ProofOutcome::Verified;
  return result;
}

}  // namespace pobbly
