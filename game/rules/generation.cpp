/*
 * Draws tile colours as remainders of generator output, reseeding from the clock as it goes.
 * Waiting rows also chain through the caller's seedAccumulator, while the first board's own draws
 * depend on the clock and the cell index alone.
 */
#include "game/rules/generation.h"

namespace pobbly::game {

const ColourCounts& colourCountsFor(int riseCount) {
  // The bounds ascend, so the first that fits wins: rise 25 takes the first row, 26 the second.
  for (const auto& row : kColourCountTable)
    if (riseCount <= row.upToRise) return row;
  return kColourCountTable.back();
}

int boxColumn(BoardRandom& random) {
  random.seed(static_cast<uint32_t>(random.nowSeconds()));
  return random.next() % kColumns;
}

Row waitingRowFor(BoardRandom& random, int riseCount, int32_t& seedAccumulator) {
  Row row;
  const ColourCounts& counts = colourCountsFor(riseCount);
  for (int i = 0; i < kColumns; ++i) {
    random.seed(static_cast<uint32_t>(random.nowSeconds() + i));
    int32_t t = random.next();
    if (t % 3 != 0) {
      int32_t u = random.next();
      seedAccumulator += (u % 3 == 1) ? 1 : 2;
    }
    // Keeps the carried value below 3123: 3122 plus 2 becomes 1.
    seedAccumulator %= 3123;
    int32_t v = random.next();
    int64_t now = random.nowSeconds();
    random.seed(static_cast<uint32_t>(seedAccumulator + v % 2312 + now % 3655));
    // All three are drawn though one is used: a middle column takes the third draw after the
    // seeding, and skipping the others would change its colour.
    int outer = random.next() % counts.outer;
    int nextToOuter = random.next() % counts.nextToOuter;
    int middle = random.next() % counts.middle;
    int colour = (i == 0 || i == kColumns - 1) ? outer : (i == 1 || i == kColumns - 2) ? nextToOuter : middle;
    row[i] = colour;
    // boxColumn reseeds from the clock alone, so it names the same column in each pass that reads
    // the same second. A boxed colour 3 becomes 13.
    if (riseCount % kBoxEvery == 0 && boxColumn(random) == i) row[i] += kBoxedOffset;
  }
  return row;
}

std::vector<Placement> firstBoard(BoardRandom& random, const Row& waitingRow, int filledRows) {
  std::vector<Placement> tiles;
  for (int c = 0; c < kColumns; ++c)
    if (waitingRow[c] != kEmpty) tiles.push_back({cellIndex(c, kFirstWaitingRowAt), waitingRow[c]});
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      // The waiting row already fills this row, even when filledRows is 2 or less.
      if (r == kFirstWaitingRowAt) continue;
      // Every cell draws, filled or not: the draws are part of the board's sequence.
      random.seed(static_cast<uint32_t>(random.nowSeconds() + cellIndex(c, r)));
      int32_t x = random.next();
      int colour = (c == 0 || c == kColumns - 1) ? x % 3 : x % 4;
      if (r < filledRows) tiles.push_back({cellIndex(c, r), colour});
    }
  }
  return tiles;
}

}  // namespace pobbly::game
