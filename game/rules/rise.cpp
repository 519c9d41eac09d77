/*
 * Counts occupied top-row cells, adding each comparison as 0 or 1.
 */
#include "game/rules/rise.h"

namespace pobbly::game {

int fullColumns(const Codes& codes) {
  int n = 0;
  for (int c = 0; c < kColumns; ++c) n += codes[cellIndex(c, kRows - 1)] != kEmpty;
  return n;
}

}  // namespace pobbly::game
