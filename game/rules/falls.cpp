/*
 * Closes gaps by moving single tiles; settle rescans from column 0 after each move until nothing
 * hangs.
 */
#include "game/rules/falls.h"

namespace pobbly::game {

std::optional<Fall> nextFall(const Codes& codes) {
  for (int c = 0; c < kColumns; ++c) {
    // Empty cells seen so far: with only rows 0 and 3 taken, the tile in row 3 has gap 2 and lands
    // in row 1.
    int gap = 0;
    for (int r = 0; r < kRows; ++r) {
      if (codes[cellIndex(c, r)] == kEmpty)
        ++gap;
      else if (gap > 0)
        return Fall{c, r, r - gap};
    }
  }
  return std::nullopt;
}

void applyFall(Codes& codes, const Fall& fall) {
  codes[fall.to()] = codes[fall.from()];
  codes[fall.from()] = kEmpty;
}

int settle(Codes& codes) {
  int n = 0;
  while (auto f = nextFall(codes)) {
    applyFall(codes, *f);
    ++n;
  }
  return n;
}

}  // namespace pobbly::game
