// The group of matching tiles around a touched tile.
#pragma once

#include <vector>

#include "game/rules/board.h"

namespace pobbly::game {

// The depth-first fill of a group from (c, r): marks every tile entered and returns the cells in
// the order entered. Neighbours are tried left, right, up, down; each only after the fill
// through the previous one has returned. Cells already marked are not entered; an empty cell
// gives no group.
std::vector<int> fillGroup(const Codes& codes, Marks& marks, int c, int r);

}  // namespace pobbly::game
