// The bomb's block as a rule over the board's codes.
#pragma once

#include <vector>

#include "game/board/board_rules.h"

namespace pobbly::game {

// The cells the bomb marks for a touch on (c, r): the touched cell, then those of its eight
// neighbours that lie on the board and hold a tile, in the order up, up-left, up-right, left,
// right, down, down-left, down-right. Cell indices are column * 9 + row.
std::vector<int> bombBlock(const Codes& codes, int c, int r);

}  // namespace pobbly::game
