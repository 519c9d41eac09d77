/*
 * Picks the praise row for a pop's size and adds the bonus share to a final score.
 */
#include "game/board/rules/scoring.h"

namespace pobbly::game {

const PraiseRow& praiseFor(int n) {
  const PraiseRow* found = &kPraiseTable[0];
  // The rows rise by minTiles, so the last match wins.
  for (const auto& row : kPraiseTable)
    if (n >= row.minTiles) found = &row;
  return *found;
}

int32_t finalScoreFor(int32_t score, int32_t status) {
  if (status < 1 || status > 4) return score;
  double bonus = 0.05 * status;
  // A score of 1250 with status 1 makes 1312.5, kept as 1312.
  return static_cast<int32_t>(score + score * bonus);
}

}  // namespace pobbly::game
