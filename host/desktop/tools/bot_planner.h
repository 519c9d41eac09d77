// What the bot player thinks, as plain functions over tile codes: the groups it could pop,
// the board each pop leaves, and which pop or bomb cell is best. The bot (bot.h) turns the
// choice into touches.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "game/rules/board.h"

namespace pobbly::bot {

using game::Codes;

struct Group {
  std::vector<int> cells;  // cell indices (column * 9 + row), the first one is the one to tap
};

// Every group of two or more matching tiles, each once.
std::vector<Group> poppableGroups(const Codes& codes);

// How many tiles are in groups of two or more: the sum of the sizes of poppableGroups.
int tilesInGroups(const Codes& codes);

// Tiles in each column (columns never have holes once the falls are over).
std::array<int, game::kColumns> heights(const Codes& codes);
int tallest(const Codes& codes);

struct Weights {
  double points = 0.06;    // per n * n of a pop
  double mobility = 0.35;  // per tile that is part of a group afterwards
  double flatness = 0.12;  // per square of a column's height
  double danger = 12.0;    // per square of the tallest column's height above kSafeHeight
};
inline constexpr int kSafeHeight = 5;

// How good a board is to play on: groups to pop, low and even columns.
double boardValue(const Codes& codes, const Weights& w = {});

struct Choice {
  std::vector<int> cells;  // the group or the block; a touch on cells.front() makes it
  double value;            // boardValue after it, plus the points it scores
  int size() const { return static_cast<int>(cells.size()); }
};
// The best pop among the groups of at least minSize tiles, or nothing when there is none.
// `noise` in [0, 1) per group (of any size) breaks ties the same way for the same bot seed.
std::optional<Choice> bestPop(const Codes& codes, const std::vector<double>& noise = {}, const Weights& w = {},
                              int minSize = 2);
// The pops of one board, each group scored once when it is first asked for. The bot looks at
// the same board many times while it waits for a group worth popping (the board changes only
// when a row rises), so it keeps one of these until the tiles change.
class PopPlan {
 public:
  explicit PopPlan(const Codes& codes, const Weights& w = {});
  const Codes& codes() const { return codes_; }
  // As bestPop on the plan's board.
  std::optional<Choice> best(const std::vector<double>& noise, int minSize);

 private:
  Codes codes_;
  Weights weights_;
  std::vector<Group> groups_;
  std::vector<std::optional<double>> values_;  // points plus boardValue after the pop, per group
};

// The tile whose bomb block leaves the best board.
std::optional<Choice> bestBombCell(const Codes& codes, const Weights& w = {});

}  // namespace pobbly::bot
