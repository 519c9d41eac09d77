// The board's rules as plain functions over small values: no engine, clock or drawing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/board/game_scene_constants.h"

namespace pobbly::game {

// Tile code: colour (0..4) + 5 if frozen + 10 if boxed.
constexpr int colourOf(int code) { return code % 5; }
constexpr bool isBoxed(int code) { return code >= 10; }
// Two tiles match when their codes are equal or differ by exactly 10.
constexpr bool codesMatch(int a, int b) { return a == b || a - b == 10 || b - a == 10; }

// How many colours the waiting row offers in each group of columns, by the rise counter.
struct ColourCounts {
  int upToRise;  // inclusive upper bound of the rise counter for this row of the table
  int outer;     // columns 0 and 7
  int nextToOuter;  // columns 1 and 6
  int middle;    // columns 2 to 5
};
inline constexpr std::array<ColourCounts, 4> kColourCountTable{{
    {25, 3, 4, 5},
    {50, 3, 5, 5},
    {100, 4, 5, 5},
    {INT32_MAX, 5, 5, 5},
}};
const ColourCounts& colourCountsFor(int riseCount);

// Tile codes of the 72 cells, column * 9 + row; -1 where a cell is empty.
using Codes = std::array<int, kCells>;
using Marks = std::array<uint8_t, kCells>;
inline constexpr int kEmpty = -1;

// The depth-first fill of a group from (c, r): marks every tile entered and returns the cells in
// the order entered. Neighbours are tried left, right, up, down; each only after the fill
// through the previous one has returned. Cells already marked are not entered.
std::vector<int> fillGroup(const Codes& codes, Marks& marks, int c, int r);

// One tile's fall: the lowest tile, in the lowest column, with empty cells below it.
struct Fall {
  int column;
  int fromRow;
  int toRow;
};
// The next fall, walking columns 0 to 7 and rows upward; nothing when no tile can fall.
std::optional<Fall> nextFall(const Codes& codes);

// Columns whose top row holds a tile.
int fullColumns(const Codes& codes);

// Row-rise interval in seconds for the rise counter n at the moment of rescheduling.
constexpr float riseIntervalFor(int n) { return n <= 20 ? 4.0f : n <= 60 ? 3.5f : 3.0f; }

}  // namespace pobbly::game
