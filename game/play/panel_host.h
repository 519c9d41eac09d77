// What a panel over the game (the quit prompt, the result panel and the name entry) may ask of
// the game scene; the shop reaches its scene through ShopHost (game/shop/prop_shop.h). A panel builds its own nodes
// on the scene's layer and keeps its own state; everything else of the game it reaches here.
#pragma once

#include "game/play/game_state.h"

namespace pobbly {

class BasicActivity;

class PanelHost {
 public:
  virtual ~PanelHost() = default;
  // The layer the panel builds on, plays its sounds through and finds its director in.
  virtual BasicActivity& layer() = 0;
  virtual void setGameState(GameState state) = 0;
  // Play stops under the panel: the music, the layer's timers and actions and the board's are
  // paused, a touch in progress is given up and the board is hidden under the shade.
  virtual void pausePlay() = 0;
  // Play goes on where it stopped, and the next row rises after the first interval.
  virtual void resumePlay() = 0;
  // The scene's coin balance label shown again from the store, after the panel changed it.
  // (The game screen's prop counts follow when play goes on: closing the shop schedules them.)
  virtual void refreshCounts() = 0;
  // Credits the points and coins the tickers still owe ("Dangqian", "Jinb"), unflushed.
  virtual void creditPendingCounts() = 0;
  // The saved board and "CunDang" = 1, unflushed.
  virtual void keepGameForLater() = 0;
  // Leaves the game scene for the menu.
  virtual void leaveGame() = 0;
};

}  // namespace pobbly
