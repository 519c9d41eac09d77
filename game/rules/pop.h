// What a pop takes: the marked tiles, the bomb's block, the air strike's targets; and what the
// board is after it.
#pragma once

#include <vector>

#include "game/rules/board.h"

namespace pobbly::game {

// One marked cell of a pop: a plain tile leaves (after is kEmpty); a boxed tile loses its box
// and stays, marked, as the tile inside (after is its unboxed code).
struct PopEffect {
  int cell;
  int code;
  int after;
};
// Every marked cell that holds a tile, in cell order (column 0 first, each column bottom up).
std::vector<PopEffect> popMarked(const Codes& codes, const Marks& marks);
void applyPop(Codes& codes, const std::vector<PopEffect>& effects);

// The cells the bomb marks for a touch on (c, r): the touched cell, then those of its eight
// neighbours that lie on the board and hold a tile, in the order up, up-left, up-right, left,
// right, down, down-left, down-right.
std::vector<int> bombBlock(const Codes& codes, int c, int r);

// How many tiles one air strike removes at most.
inline constexpr int kAirStrikeTiles = 8;
// The cells the air strike takes: scanning the rows from the top row down and each row from
// column 0 to 7, the first kAirStrikeTiles cells that hold a tile, in scan order.
std::vector<int> airStrikeTargets(const Codes& codes);

// The board after popping the cells and after every tile above a gap has fallen.
Codes afterPop(const Codes& codes, const std::vector<int>& cells);

}  // namespace pobbly::game
