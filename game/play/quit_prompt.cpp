// The back button and the back key: the guided first game goes straight back; any other game
// pauses under the quit prompt (quit_prompt_panel.h), which leaves it, saving it while the tick
// is shown, or goes on.
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/transition.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/audio.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/scene_kit/scene_change.h"
#include "game/scene_kit/widgets.h"
#include "game/play/new_game_view.h"
#include "game/rules/rise.h"
#include "game/rules/scoring.h"
#include "game/guide/guide_visuals.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

void NewGameView::BackButtonCallback() {
  if (!isOpenFor(guide::Control::Back)) return;
  playSoundEffect("music/click.mp3");
  // The guided first game goes straight back; the prompt is not shown.
  if (guide::advance(director_, *this, guide::Event::BackPressed, guide::Where::Game)) {
    changeScene(director_, SceneChange::GuidedBack);
    return;
  }

  quitPrompt_.open();
}

void NewGameView::pausePlay() {
  director_.audio().pauseBackgroundMusic();
  // The row-rise timer, both tickers, the super-mode timer and the thaw timer are this
  // layer's own callbacks. The board container is paused as well, so that a rise under way
  // neither completes nor sets the game back to Playing behind the prompt.
  pauseSchedulerAndActions();
  if (boardContainer) boardContainer->pauseSchedulerAndActions();
  abandonTouch();
  ResetIsSelect();
  if (boardContainer) boardContainer->setVisible(false);
  addShade(*this, kZShade, kTagShade);
}

void NewGameView::resumePlay() {
  if (boardContainer) {
    boardContainer->setVisible(true);
    boardContainer->resumeSchedulerAndActions();
  }
  // The music comes back only under the music switch.
  if (director_.settings().getBool(keys::kMusicisOpen, true)) director_.audio().resumeBackgroundMusic();
  resumeSchedulerAndActions();
  removeChildByTag(kTagShade, true);
  // The rise restarts even while the ice holds.
  startRiseTimer(kRiseSeconds);
}

void NewGameView::creditPendingCounts() {
  auto& settings = director_.settings();
  if (pendingScore >= 100)
    settings.setInt(keys::kDangqian, saturatingAdd(settings.getInt(keys::kDangqian, 0), pendingScore / 100 * 100));
  if (pendingCoins > 0)
    settings.setInt(keys::kJinb, saturatingAdd(settings.getInt(keys::kJinb, keys::kJinbDefault), pendingCoins));
  pendingScore = pendingCoins = 0;
}

void NewGameView::keepGameForLater() {
  SaveData();
  director_.settings().setInt(keys::kCunDang, 1);
}

bool NewGameView::SaveOnClose(bool gameGoesOn) {
  // The states in which the quit prompt is open or could be opened; the guided first game is
  // left without a save by its own back button, so it is not kept here either.
  bool inPlay = gameState == Playing || gameState == Super || gameState == QuitPrompt || gameState == ShopOpen;
  if (!inPlay || !guide::isComplete(guideStep())) return false;
  auto& settings = director_.settings();
  const int32_t owedScore = pendingScore, owedCoins = pendingCoins;
  const int32_t score = settings.getInt(keys::kDangqian, 0);
  const int32_t coins = settings.getInt(keys::kJinb, keys::kJinbDefault);
  creditPendingCounts();
  keepGameForLater();
  settings.flush();
  if (gameGoesOn) {
    // The store holds what the tickers have credited so far again, unflushed, and the game
    // owes the rest as before: its next ticks write over the save's counts with the same
    // steps as if nothing had been saved.
    pendingScore = owedScore;
    pendingCoins = owedCoins;
    settings.setInt(keys::kDangqian, score);
    settings.setInt(keys::kJinb, coins);
  }
  return true;
}

void NewGameView::YesCallback() { quitPrompt_.yes(); }
void NewGameView::NoCallback() { quitPrompt_.no(); }
void NewGameView::isCundangCallback() { quitPrompt_.toggleSave(); }

void NewGameView::leaveGame() { changeScene(director_, SceneChange::QuitPromptYes); }

}  // namespace pobbly
