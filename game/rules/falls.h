// Tiles above a gap fall straight down, one tile at a time.
#pragma once

#include <optional>

#include "game/rules/board.h"

namespace pobbly::game {

// One tile's fall to the lowest empty cell below it.
struct Fall {
  int column;
  int fromRow;
  int toRow;
  int from() const { return cellIndex(column, fromRow); }
  int to() const { return cellIndex(column, toRow); }
};
// The next fall: the lowest tile, in the lowest column, with empty cells below it; nothing when
// no tile can fall.
std::optional<Fall> nextFall(const Codes& codes);
void applyFall(Codes& codes, const Fall& fall);
// Every fall, one after the other, until no tile can fall; how many there were.
int settle(Codes& codes);

}  // namespace pobbly::game
