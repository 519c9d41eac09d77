/*
 * Turns the bytes of a proof into either a playable proof or one sentence of refusal, never both.
 * The first check that fails returns at once: the verifier's version, then decoding, then the
 * settings the game starts from. Only past all three is the decoded proof moved into the result.
 */
#include "game/watch/proof_to_watch.h"

#include "game/proof/game_version.h"
#include "game/proof/start_state.h"

namespace pobbly {

ProofToWatch readProofToWatch(std::string_view bytes, std::optional<std::string_view> verifiedBy) {
  // With no verifiedBy the version check is skipped, and the bytes alone decide.
  ProofToWatch out;
  // The game's version first: a proof of another game may read and yet play another game here.
  if (verifiedBy && *verifiedBy != kGameVersion) {
    out.refusal = "This game was verified by Pobbly " + std::string(*verifiedBy) + "; this is Pobbly " +
                  std::string(kGameVersion) + ", which would not play it the same way, so it is not shown.";
    return out;
  }
  std::string error;
  // Malformed is the starting value, so a failure that set no reason would still get the general
  // sentence below. The text in error goes into each of these refusals.
  ProofRefusal why = ProofRefusal::Malformed;
  std::optional<GameProof> proof = decodeProof(bytes, ProofBounds{}, error, &why);
  if (!proof) {
    switch (why) {
      case ProofRefusal::UnknownVersion:
        out.refusal = "This game was recorded in a newer proof format than this build of Pobbly reads (" + error +
                      "): watch it with a newer Pobbly.";
        break;
      case ProofRefusal::OldVersion:
        out.refusal = "This game was recorded in an older proof format, which this build of Pobbly no longer plays (" +
                      error + ").";
        break;
      case ProofRefusal::Malformed:
      case ProofRefusal::OverBound:
        out.refusal = "This is not a game proof this build of Pobbly can read: " + error + ".";
        break;
    }
    return out;
  }
  if (StartCheck start = checkStart(proof->settings); start.refusal != StartRefusal::None) {
    out.refusal = "This game did not start as a new game starts (" + start.detail + "), so it cannot be played again.";
    return out;
  }
  out.proof = std::move(proof);
  return out;
}

}  // namespace pobbly
