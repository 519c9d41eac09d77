// The air strike's targets as a rule over the board's codes.
#pragma once

#include <vector>

#include "game/board/board_rules.h"

namespace pobbly::game {

// How many tiles one air strike removes at most.
inline constexpr int kAirStrikeTiles = 8;

// The cells the air strike takes: scanning the rows from the top row down and each row from
// column 0 to 7, the first kAirStrikeTiles cells that hold a tile, in scan order. Cell indices
// are column * 9 + row.
std::vector<int> airStrikeTargets(const Codes& codes);

}  // namespace pobbly::game
