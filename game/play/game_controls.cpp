// The switches of the game screen, and the game's side of the prop shop.
#include "engine/core/director.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/log.h"
#include "game/play/new_game_view.h"
#include "game/scene_kit/sound_switches.h"

namespace pobbly {

void NewGameView::MusicCallback() { pressMusicSwitch(*this, "music/musicbg.mp3"); }
void NewGameView::EffectsCallback() { pressEffectsSwitch(*this); }

void NewGameView::ShangChengCallback() { shop_.open(); }
void NewGameView::GuanBiSHangChengCallcback() { shop_.close(); }

void NewGameView::shopOpened() {
  setGameState(ShopOpen);
  // The row-rise timer, both tickers, the super-mode timer and the thaw timer stand still; so
  // does the board container, so that a rise under way neither completes behind the panel nor
  // sets the game back to Playing.
  pauseSchedulerAndActions();
  if (boardContainer) boardContainer->pauseSchedulerAndActions();
  abandonTouch();
  ResetIsSelect();
}

void NewGameView::shopClosed() {
  // Closing ends super mode as well: play goes on as Playing.
  setGameState(Playing);
  resumeSchedulerAndActions();
  if (boardContainer) boardContainer->resumeSchedulerAndActions();
  schedule("UpDaoJvCount", 0, [this] { UpDaoJvCount(); });
}

}  // namespace pobbly
