// A read-only picture of the game scene's state, for the state dump, the bot and tests: what
// they may know of the game without reaching into the scene's fields.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/geometry.h"
#include "game/board/game_state.h"
#include "game/board/rules/board.h"

namespace pobbly {

// The counters of play. The game scene keeps them as its private base; the probe copies them
// whole, so a counter added here is in both.
struct PlayCounters {
  int32_t gameState = Starting;
  int32_t groupSize = 0;
  int32_t touchActive = 0;
  int32_t fallingCount = 0;
  int32_t riseCount = 0;
  int32_t seedAccumulator = 0;
  int32_t finalScore = 0;
  int32_t bombArmed = 0;
  int32_t frozen = 0;
  int32_t superProgress = 0;
  int32_t superCount = 0;
  int32_t pendingScore = 0;
  int32_t pendingCoins = 0;
  int32_t nameEntryOpen = 0;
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
