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
#include "game/app/menu_stand_in.h"
#include "game/board/new_game_view.h"
#include "game/board/rules/scoring.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

// Ends the game in a fixed order: play stops, the board is emptied, the panel is built, then the
// score is settled and written. UpMove calls it when a column is full to the top at the moment a
// row should rise.
void NewGameView::gameOver() {
  auto& settings = director_.settings();
  unschedule("UpMove");
  director_.audio().pauseBackgroundMusic();
  setGameState(Over);
  abandonTouch();

  // The grid and the rising row share ownership of their tiles with the container, so both sides
  // must let go for the tiles to be freed.
  if (boardContainer) boardContainer->removeAllChildren(true);
  for (auto& cell : grid) cell.reset();
  for (auto& tile : risingRow) tile.reset();
  ResetIsSelect();

  addSprite("UI/yingying.png", {240, 427}, kZResultShade);
  // The panel starts beyond the right edge and slides from x 1240 to 240 in 0.3 s; its buttons and
  // captions are its children and travel with it.
  Sprite* panel = addSprite("UI/fail.png", {1240, 427}, kZResultPanel);
  if (panel) {
    panel->runAction(MoveBy::create(0.3f, {-1000, 0}));
    std::vector<std::shared_ptr<MenuItem>> buttons;
    auto button = [&](const char* normal, const char* pressed, Vec2 at, void (NewGameView::*op)()) {
      if (auto item = MenuItemImage::create(director_, normal, pressed, [this, op](MenuItem*) { (this->*op)(); })) {
        item->setPosition(at);
        buttons.push_back(item);
      }
    };
    button("button/playAgain.png", "button/playAgain1.png", {105, 220}, &NewGameView::PlayAgainCallback);
    button("button/backMain.png", "button/backMain1.png", {270, 220}, &NewGameView::BackMain);
    button("button/weixinhaoyou.png", "button/weixinhaoyou1.png", {80, -50}, &NewGameView::SendToFriendS);
    button("button/pengyouquan.png", "button/pengyouquan1.png", {285, -50}, &NewGameView::SendToQuan);
    auto menu = Menu::create(director_, buttons);
    menu->setPosition(0, 0);
    panel->addChild(menu);
    for (auto [image, at] :
         {std::pair{"UI/defen_wenzi.png", Vec2{100, 130}}, std::pair{"UI/maxScore.png", Vec2{100, 80}}}) {
      if (auto caption = Sprite::create(director_, image)) {
        caption->setPosition(at);
        panel->addChild(caption);
      }
    }
  }

  // Every point earned counts: what the ticker had not credited yet goes in before the bonus.
  int32_t status = settings.getInt(keys::kZhuangtai, 0);
  // Only whole hundreds of the pending points are added: 1200 kept and 350 pending give 1500.
  int32_t score = settings.getInt(keys::kDangqian, 0) + pendingScore - pendingScore % 100;
  pendingScore = 0;
  // With status 2 that 1500 becomes 1650. The status has to be read before it is reset below.
  int32_t final = finalScoreFor(score, status);
  settings.setInt(keys::kNowNum, final);
  settings.setInt(keys::kDangqian, final);
  finalScore = final;
  settings.flush();
  // The control panel shows the score without the bonus, the result panel the score with it.
  refreshNumber(controlPanel(), kTagScoreLabel, score, kScoreLabelAt, kScoreLabelScale, 0);

  int32_t best = settings.getInt(keys::kMaxNum, 0);
  if (panel) {
    if (auto label = makeNumber(final, 0.9f)) {
      label->setPosition(250, 130);
      panel->addChild(label, 0, kTagScoreLabel);
    }
    // The stored best has not been updated in this method yet, so a new record shows the final
    // score itself.
    if (auto label = makeNumber(std::max(best, final), 0.9f)) {
      label->setPosition(250, 80);
      panel->addChild(label);
    }
  }
  // The bonus status serves one game only, and with this save mark back at 0 the finished game no
  // longer counts as a saved one.
  settings.setInt(keys::kZhuangtai, 0);
  settings.setInt(keys::kCunDang, 0);
  settings.flush();

  rankAtGameEnd(final);
}

void NewGameView::PlayAgainCallback() {
  if (nameEntryOpen == 1) return;
  auto& settings = director_.settings();
  // StartGame reads this in the new scene and deals a fresh board for it instead of calling
  // LoadData.
  settings.setInt(keys::kEnter, keys::kEnterNewGame);
  settings.setInt(keys::kDangqian, 0);
  settings.flush();
  playSoundEffect("music/click.mp3");
  director_.replaceScene(TurnOffTilesTransition::create(director_, 0.5f, NewGameView::scene(director_)));
}

void NewGameView::BackMain() {
  if (nameEntryOpen == 1) return;
  playSoundEffect("music/click.mp3");
  auto& settings = director_.settings();
  // gameOver left the final score under this key; it is cleared so that it does not carry over
  // into the next game.
  settings.setInt(keys::kDangqian, 0);
  settings.flush();
  director_.replaceScene(TurnOffTilesTransition::create(director_, 0.5f, gameSceneInPlaceOfTheMenu(director_)));
}

}  // namespace pobbly
