/*
 * Picks the cells a pop takes and works out its result. Effects are computed from an untouched
 * board and applied afterwards, so both the old and the new code of a cell are known; afterPop
 * runs the whole sequence on a copy.
 */
#include "game/rules/pop.h"

#include "game/rules/falls.h"

namespace pobbly::game {

std::vector<PopEffect> popMarked(const Codes& codes, const Marks& marks) {
  std::vector<PopEffect> effects;
  for (int i = 0; i < kCells; ++i)
    if (marks[i] && codes[i] != kEmpty)
      effects.push_back({i, codes[i], isBoxed(codes[i]) ? unboxedCode(codes[i]) : kEmpty});
  return effects;
}

void applyPop(Codes& codes, const std::vector<PopEffect>& effects) {
  // Codes are overwritten unchecked, so the effects must come from this same board.
  for (const PopEffect& e : effects) codes[e.cell] = e.after;
}

namespace {
// The touched cell first, then its neighbours in this order.
constexpr int kBlock[9][2] = {{0, 0}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}};
}  // namespace

std::vector<int> bombBlock(const Codes& codes, int column, int row) {
  std::vector<int> block;
  for (const auto& d : kBlock) {
    int c = column + d[0], r = row + d[1];
    // Bounds come first: row 9 of column 0 would index row 0 of column 1.
    if (c < 0 || c >= kColumns || r < 0 || r >= kRows || codes[cellIndex(c, r)] == kEmpty) continue;
    block.push_back(cellIndex(c, r));
  }
  return block;
}

std::vector<int> airStrikeTargets(const Codes& codes) {
  std::vector<int> targets;
  for (int r = kRows - 1; r >= 0; --r)
    for (int c = 0; c < kColumns; ++c) {
      if (codes[cellIndex(c, r)] == kEmpty) continue;
      targets.push_back(cellIndex(c, r));
      if (static_cast<int>(targets.size()) == kAirStrikeTiles) return targets;
    }
  return targets;
}

Codes afterPop(const Codes& codes, const std::vector<int>& cells) {
  // Marks drop duplicates, so a cell listed twice still loses only one box. Indices must lie
  // within the board.
  Marks marks{};
  for (int i : cells) marks[i] = 1;
  Codes out = codes;
  applyPop(out, popMarked(codes, marks));
  settle(out);
  return out;
}

}  // namespace pobbly::game
