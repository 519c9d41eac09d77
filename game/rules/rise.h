// The rise: the board moves up a row and the risen row comes in at the bottom; a tile in the
// top row when a rise is due ends the game.
#pragma once

#include <utility>

#include "game/rules/board.h"

namespace pobbly::game {

// Seconds from the start of play (and from the quit prompt's way back) to the next rise.
inline constexpr float kRiseSeconds = 4.0f;
// The rise interval for the rise counter n at the moment of rescheduling.
constexpr float riseIntervalFor(int n) { return n <= 20 ? kRiseSeconds : n <= 60 ? 3.5f : 3.0f; }

// Columns whose top row holds a tile: a rise due with any of them ends the game.
int fullColumns(const Codes& codes);

// Every cell's content one row up, for codes, marks or whatever else is kept per cell; row 0
// is left `empty`. The top row's content is dropped (a rise never starts with the top row
// taken, as that ends the game).
template <class Cells, class Value>
void shiftUpOneRow(Cells& cells, const Value& empty) {
  for (int c = kColumns - 1; c >= 0; --c)
    for (int r = kRows - 2; r >= 0; --r) {
      cells[cellIndex(c, r + 1)] = std::move(cells[cellIndex(c, r)]);
      cells[cellIndex(c, r)] = empty;
    }
}

// The code a tile of the risen row takes as it settles in row 0: frozen while the ice holds.
constexpr int risenCode(int code, bool frozen) { return frozen ? code + kFrozenOffset : code; }

}  // namespace pobbly::game
