/*
 * Scores boards of tile codes and picks the pop or bomb cell that leaves the best one. A
 * candidate's cells go through afterPop, the board that results goes through boardValue, and the
 * highest value wins, the earlier candidate on a tie. PopPlan keeps the score of each pop it has
 * worked out, so a repeated search of the same board only adds noise and compares.
 */
#include "host/desktop/tools/bot_planner.h"

#include <algorithm>

#include "game/rules/fill.h"
#include "game/rules/pop.h"

namespace pobbly::bot {

using namespace game;

std::vector<Group> poppableGroups(const Codes& codes) {
  std::vector<Group> out;
  Marks seen{};
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      int i = cellIndex(c, r);
      if (codes[i] == kEmpty || seen[i]) continue;
      std::vector<int> cells = fillGroup(codes, seen, c, r);
      if (cells.size() >= 2) out.push_back({std::move(cells)});
    }
  }
  return out;
}

std::array<int, kColumns> heights(const Codes& codes) {
  std::array<int, kColumns> h{};
  for (int c = 0; c < kColumns; ++c)
    for (int r = kRows - 1; r >= 0; --r)
      if (codes[cellIndex(c, r)] != kEmpty) {
        // The height comes from the topmost tile, not from a count: a tile in row 3 gives 4 even
        // if row 1 were empty.
        h[c] = r + 1;
        break;
      }
  return h;
}

int tallest(const Codes& codes) {
  auto h = heights(codes);
  return *std::max_element(h.begin(), h.end());
}

int tilesInGroups(const Codes& codes) {
  // Each group's tiles are counted as a fill reaches them (matching is the same relation from
  // any tile of a group, so the order of the fill does not change which tiles it reaches),
  // on a stack of cells instead of a list of them.
  Marks seen{};
  int stack[kCells];
  int total = 0;
  for (int start = 0; start < kCells; ++start) {
    if (codes[start] == kEmpty || seen[start]) continue;
    seen[start] = 1;
    stack[0] = start;
    int top = 1, size = 0;
    while (top > 0) {
      const int i = stack[--top];
      ++size;
      const int c = columnOf(i), r = rowOf(i), code = codes[i];
      auto enter = [&](int j) {
        if (codes[j] != kEmpty && !seen[j] && codesMatch(codes[j], code)) {
          // Marking on the push, not when the cell is taken off, lets a cell enter the stack at
          // most once, so kCells entries are enough.
          seen[j] = 1;
          stack[top++] = j;
        }
      };
      // Cells are numbered column by column, so a neighbouring column is kRows away. The row
      // checks stop i + 1 at the top of a column from reaching the bottom of the next one.
      if (c >= 1) enter(i - kRows);
      if (c <= kColumns - 2) enter(i + kRows);
      if (r <= kRows - 2) enter(i + 1);
      if (r >= 1) enter(i - 1);
    }
    if (size >= 2) total += size;
  }
  return total;
}

double boardValue(const Codes& codes, const Weights& w) {
  auto h = heights(codes);
  int top = *std::max_element(h.begin(), h.end());
  double flat = 0;
  for (int x : h) flat += double(x) * x;
  int mobile = tilesInGroups(codes);
  // With the default weights a tallest column of 7 is 2 over and costs 12 * 2 * 2 = 48; up to
  // kSafeHeight it costs nothing.
  int over = std::max(0, top - kSafeHeight);
  return w.mobility * mobile - w.flatness * flat - w.danger * over * over;
}

PopPlan::PopPlan(const Codes& codes, const Weights& w)
    : codes_(codes), weights_(w), groups_(poppableGroups(codes)), values_(groups_.size()) {}

std::optional<Choice> PopPlan::best(const std::vector<double>& noise, int minSize) {
  std::optional<Choice> best;
  for (size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    if (static_cast<int>(group.cells.size()) < minSize) continue;
    // The stored value leaves out the noise, so later calls can pass other noise or another
    // minSize.
    if (!values_[g]) {
      double n = static_cast<double>(group.cells.size());
      values_[g] = weights_.points * n * n + boardValue(afterPop(codes_, group.cells), weights_);
    }
    double value = *values_[g];
    if (g < noise.size()) value += 1e-3 * noise[g];
    if (!best || value > best->value) best = Choice{group.cells, value};
  }
  return best;
}

std::optional<Choice> bestPop(const Codes& codes, const std::vector<double>& noise, const Weights& w, int minSize) {
  return PopPlan(codes, w).best(noise, minSize);
}

std::optional<Choice> bestBombCell(const Codes& codes, const Weights& w) {
  std::optional<Choice> best;
  for (int i = 0; i < kCells; ++i) {
    if (codes[i] == kEmpty) continue;
    std::vector<int> block = bombBlock(codes, i / kRows, i % kRows);
    // The touched tile first: the block is marked around it.
    std::iter_swap(block.begin(), std::find(block.begin(), block.end(), i));
    // No points term is added here, so this value is not on the same scale as one from
    // PopPlan::best.
    double value = boardValue(afterPop(codes, block), w);
    if (!best || value > best->value) best = Choice{std::move(block), value};
  }
  return best;
}

}  // namespace pobbly::bot
