// The first board of a game and the waiting rows below it, drawn from the game's seeded
// generator: one wall-clock reading gives one board everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/rules/board.h"

namespace pobbly::game {

// The generator and the wall clock its seeds come from, as the rules draw them. The order of
// reads and draws is part of the rules: the same readings give the same boards.
class BoardRandom {
 public:
  virtual ~BoardRandom() = default;
  virtual void seed(uint32_t s) = 0;
  virtual int32_t next() = 0;
  virtual int64_t nowSeconds() = 0;
};

// How many colours the waiting row offers in each group of columns, by the rise counter.
struct ColourCounts {
  int upToRise;     // inclusive upper bound of the rise counter for this row of the table
  int outer;        // columns 0 and 7
  int nextToOuter;  // columns 1 and 6
  int middle;       // columns 2 to 5
};
inline constexpr std::array<ColourCounts, 4> kColourCountTable{{
    {25, 3, 4, 5},
    {50, 3, 5, 5},
    {100, 4, 5, 5},
    {INT32_MAX, 5, 5, 5},
}};
const ColourCounts& colourCountsFor(int riseCount);

// Every kBoxEvery-th waiting row (rise counter 0, 5, 10, ...) has one boxed tile.
inline constexpr int kBoxEvery = 5;
// The column of the boxed tile of a waiting row.
int boxColumn(BoardRandom& random);

// The waiting row for the rise counter; seedAccumulator carries over from row to row.
Row waitingRowFor(BoardRandom& random, int riseCount, int32_t& seedAccumulator);

// A tile to lay on an empty board: which cell, which code.
struct Placement {
  int cell;
  int code;
};
// The row the first waiting row becomes on the first board.
inline constexpr int kFirstWaitingRowAt = 2;
// The tiles of the first board, in the order they are laid: the first waiting row in row
// kFirstWaitingRowAt, then the rows below filledRows column by column, bottom up.
std::vector<Placement> firstBoard(BoardRandom& random, const Row& waitingRow, int filledRows);

}  // namespace pobbly::game
