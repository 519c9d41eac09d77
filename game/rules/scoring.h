// Score rules as data: points of a pop, praise and coins by group size, super mode, the bonus.
#pragma once

#include <cstdint>
#include <limits>

namespace pobbly::game {

// Every sum of points, coins and counts goes through this: a sum past the largest int32_t stays
// at it (and one below the smallest at that) instead of wrapping.
constexpr int32_t saturatingAdd(int32_t a, int32_t b) {
  int64_t sum = int64_t{a} + b;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

// Points of a pop of n tiles: n squared times 100, doubled in super mode.
constexpr int32_t popPoints(int n, bool superMode) { return n * n * (superMode ? 200 : 100); }
// The flying number of the k-th tile (from 1) of a group pop: 300, 500, 700, ...
constexpr int popNumber(int k) { return 200 * k + 100; }
// The flying number of the k-th tile of an air strike: 100, 300, 500, ...
constexpr int strikeNumber(int k) { return 200 * k - 100; }

// Super mode starts when the popped-tile count passes this.
inline constexpr int kSuperThreshold = 80;

enum class Praise { None, Nice, ShuaiQi, NiuB, TianC };

struct PraiseRow {
  int minTiles;  // this row applies from this many tiles up to the next row
  Praise praise;
  int coins;  // coins awarded; 0 awards none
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
