// The bonus status a treasure chest grants ("zhuangtai"): 1 to 4 raise the next final score,
// 5 doubles the coins of praise pops. A chest draws r = 1..20 and maps it through this table.
#pragma once

#include <cstdint>

namespace pobbly::shop {

inline constexpr int32_t kChestPrice = 200;
inline constexpr int32_t kChestDraws = 20;  // r is 1..20

struct StatusOdds {
  int32_t upTo;  // the last r of the row
  int32_t status;
  const char* picture;
};

// Five in twenty for +5 %, five for +10 %, four for +15 %, one for +20 %, five for double coins.
inline constexpr StatusOdds kStatusOdds[] = {
    {5, 1, "xiaoguo/5p.png"},   {10, 2, "xiaoguo/10p.png"},    {14, 3, "xiaoguo/15p.png"},
    {15, 4, "xiaoguo/20p.png"}, {20, 5, "xiaoguo/double.png"},
};

// The status of a draw r (1..20).
constexpr int32_t statusForDraw(int32_t r) {
  for (const StatusOdds& row : kStatusOdds)
    if (r <= row.upTo) return row.status;
  return 0;
}

// The picture of a status, or nullptr for 0 and anything unknown.
constexpr const char* statusPicture(int32_t status) {
  for (const StatusOdds& row : kStatusOdds)
    if (row.status == status) return row.picture;
  return nullptr;
}

}  // namespace pobbly::shop
