// The version of the game's play: a proof plays again to the same end only on a build whose
// game plays the same way. Raise it with every change to how a game plays (the board's rules,
// the game scene's timing, the start table), the change that makes scripts/record-proof record
// tests/proofs again. The rank server names the version that verified each proof it serves, and
// a watcher of another version says so rather than play a different game.
#pragma once

#include <string_view>

namespace pobbly {

inline constexpr std::string_view kGameVersion = "0.1";

}  // namespace pobbly
