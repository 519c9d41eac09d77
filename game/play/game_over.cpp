// The end of a game: the board is cleared, the final score is kept and the result panel
// offers to play again, go back or share.
#include <algorithm>
#include <string>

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
#include "game/play/new_game_view.h"
#include "game/rules/scoring.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

void NewGameView::gameOver() {
  auto& settings = director_.settings();
  stopRiseTimer();
  director_.audio().pauseBackgroundMusic();
  setGameState(Over);
  abandonTouch();

  if (boardContainer) boardContainer->removeAllChildren(true);
  forgetBoardTiles();
  ResetIsSelect();

  resultPanel_.show();

  // Every point earned counts: what the ticker had not credited yet goes in before the bonus.
  int32_t status = settings.getInt(keys::kZhuangtai, 0);
  int32_t score = saturatingAdd(settings.getInt(keys::kDangqian, 0), pendingScore - pendingScore % 100);
  pendingScore = 0;
  int32_t final = finalScoreFor(score, status);
  settings.setInt(keys::kNowNum, final);
  settings.setInt(keys::kDangqian, final);
  finalScore = final;
  settings.flush();
  refreshNumber(controlPanel(), kTagScoreLabel, score, kScoreLabelAt, kScoreLabelScale, 0);

  int32_t best = settings.getInt(keys::kMaxNum, 0);
  resultPanel_.showScores(final, std::max(best, final));
  settings.setInt(keys::kZhuangtai, 0);
  settings.setInt(keys::kCunDang, 0);
  settings.flush();

  rankAtGameEnd(final);
}

void NewGameView::PlayAgainCallback() {
  if (nameEntryOpen == 1) return;
  auto& settings = director_.settings();
  settings.setInt(keys::kEnter, keys::kEnterNewGame);
  settings.setInt(keys::kDangqian, 0);
  settings.flush();
  playSoundEffect("music/click.mp3");
  changeScene(director_, SceneChange::PlayAgain);
}

void NewGameView::BackMain() {
  if (nameEntryOpen == 1) return;
  playSoundEffect("music/click.mp3");
  auto& settings = director_.settings();
  settings.setInt(keys::kDangqian, 0);
  settings.flush();
  changeScene(director_, SceneChange::ResultBackToMenu);
}

}  // namespace pobbly
