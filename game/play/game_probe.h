// A read-only picture of the game scene's state, for the state dump, the bot and tests: what
// they may know of the game without reaching into the scene's fields.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/geometry.h"
#include "game/play/game_state.h"
#include "game/rules/board.h"

namespace pobbly {

// The counters of play. The game scene keeps them as its private base; the probe copies them
// whole, so a counter added here is in both.
struct PlayCounters {
  int32_t gameState = Starting;
  // The touch on the board: the marked group's size, a touch under way, tiles still falling.
  int32_t groupSize = 0, touchActive = 0, fallingCount = 0;
  // Rows risen so far, and the accumulator that seeds the waiting rows' draws.
  int32_t riseCount = 0, seedAccumulator = 0;
  // The score at the end, super mode's progress and count, what the tickers still owe.
  int32_t finalScore = 0, superProgress = 0, superCount = 0, pendingScore = 0, pendingCoins = 0;
  // The bomb armed, the board frozen, the name entry open (1 for yes).
  int32_t bombArmed = 0, frozen = 0, nameEntryOpen = 0;
};

struct GameProbe : PlayCounters {
  game::Codes codes{};
  game::Marks marks{};
  game::Row waitingRow{};
  std::optional<Vec2> boardPosition;  // the board container's, while it exists
  // Where the centre of the cell's tile is on the screen; nothing for an empty cell.
  std::array<std::optional<Vec2>, game::kCells> tilesOnScreen{};
};

}  // namespace pobbly
