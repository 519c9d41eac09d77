// The state of a game as a value, and the read-only picture of the game scene that the state
// dump, the bot and tests take: what they may know of the game without reaching into the
// scene's fields.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/geometry.h"
#include "game/play/game_state.h"
#include "game/rules/board.h"

namespace pobbly {

// The counters of play.
struct PlayCounters {
  int32_t gameState = Starting;
  // The touch on the board: the marked group's size, a touch under way, tiles still falling.
  int32_t groupSize = 0;
  bool touchActive = false;
  int32_t fallingCount = 0;
  // Rows risen so far, and the accumulator that seeds the waiting rows' draws.
  int32_t riseCount = 0, seedAccumulator = 0;
  // The score at the end, super mode's progress and count, what the tickers still owe.
  int32_t finalScore = 0, superProgress = 0, superCount = 0, pendingScore = 0, pendingCoins = 0;
  // The bomb armed, the board frozen, the name entry open.
  bool bombArmed = false, frozen = false, nameEntryOpen = false;
};

// The game in play as a value: the board's tile codes, the selection marks, the waiting row's
// codes and the counters. The game scene keeps it as its truth; the rules and the scene's
// handlers change it, and the sprites on screen mirror it through the board's binding. The
// saved game, the proof's end and the state dump read it.
struct PlayState : PlayCounters {
  game::Codes codes = allEmpty<game::Codes>();
  game::Marks marks{};
  game::Row waitingRow = allEmpty<game::Row>();

 private:
  template <typename Cells>
  static constexpr Cells allEmpty() {
    Cells cells{};
    cells.fill(game::kEmpty);
    return cells;
  }
};

// The state with where its tiles are on the screen.
struct GameProbe : PlayState {
  std::optional<Vec2> boardPosition;  // the board container's, while it exists
  // Where the centre of the cell's tile is on the screen; nothing for an empty cell.
  std::array<std::optional<Vec2>, game::kCells> tilesOnScreen{};
};

}  // namespace pobbly
