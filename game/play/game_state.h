// The game scene's state: the value of `gameState`.
#pragma once

#include <cstdint>

namespace pobbly {

enum GameState : int32_t {
  Starting = 0,  // screen built, countdown running
  Playing = 2,
  QuitPrompt = 3,  // quit prompt open
  Super = 4,       // super mode
  Over = 5,        // game ended
  ShopOpen = 7,    // shop open over the game
};

}  // namespace pobbly
