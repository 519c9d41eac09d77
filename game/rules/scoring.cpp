#include "game/rules/scoring.h"

#include <algorithm>

namespace pobbly::game {

const PraiseRow& praiseFor(int n) {
  const PraiseRow* found = &kPraiseTable[0];
  for (const auto& row : kPraiseTable)
    if (n >= row.minTiles) found = &row;
  return *found;
}

int32_t finalScoreFor(int32_t score, int32_t status) {
  if (status < 1 || status > 4) return score;
  double bonus = 0.05 * status;
  // The bonus may carry a score near the limit past it: the sum saturates like every other.
  double final = std::clamp(score + score * bonus, double{std::numeric_limits<int32_t>::min()},
                            double{std::numeric_limits<int32_t>::max()});
  return static_cast<int32_t>(final);
}

}  // namespace pobbly::game
