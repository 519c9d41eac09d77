// Reads the bytes of a game to watch, as the rank server serves them (GET /api/game/<id>, with
// the version of the game that verified it) or a proof file holds them, and says in a sentence
// why this build cannot play it: a proof of another format, a game of another version (which
// would play otherwise here), bytes that are no proof, or a start no new game has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/proof/game_proof.h"

namespace pobbly {

struct ProofToWatch {
  std::optional<GameProof> proof;  // none when it cannot be played
  std::string refusal;             // why not, a sentence for the player
};

// verifiedBy: the version of the game that verified it, when the server names one.
ProofToWatch readProofToWatch(std::string_view bytes, std::optional<std::string_view> verifiedBy);

}  // namespace pobbly
