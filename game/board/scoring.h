// Score rules as data: points of a pop, praise and coins by group size, the bonus status.
#pragma once

#include <cstdint>

namespace pobbly::game {

// Points of a pop of n tiles: n squared times 100, doubled in super mode.
constexpr int32_t popPoints(int n, bool superMode) { return n * n * (superMode ? 200 : 100); }

// Super mode starts when the popped-tile count passes this.
inline constexpr int kSuperThreshold = 80;

enum class Praise { None, Nice, ShuaiQi, NiuB, TianC };

struct PraiseRow {
  int minTiles;   // this row applies from this many tiles up to the next row
  Praise praise;
  int coins;      // coins awarded; 0 awards none
};
inline constexpr PraiseRow kPraiseTable[] = {
    {1, Praise::None, 0}, {4, Praise::Nice, 0}, {5, Praise::ShuaiQi, 5}, {6, Praise::NiuB, 7}, {7, Praise::TianC, 10},
};
const PraiseRow& praiseFor(int n);

// Bonus status 5 doubles the coins of praise pops.
inline constexpr int kDoubleCoinsStatus = 5;
constexpr int coinsFor(int n, int32_t status) {
  int coins = 0;
  for (const auto& row : kPraiseTable)
    if (n >= row.minTiles) coins = row.coins;
  return status == kDoubleCoinsStatus ? coins * 2 : coins;
}

// The final score with the bonus status: 5, 10, 15 or 20 per cent for statuses 1 to 4,
// computed in double precision and truncated toward zero.
int32_t finalScoreFor(int32_t score, int32_t status);

}  // namespace pobbly::game
