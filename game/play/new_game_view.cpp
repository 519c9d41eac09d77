/*
 * Sets the game scene up: the constructor ties the panels' buttons to the scene's handlers, and
 * init() cuts the tile sheet into frames, builds the screen, loads later pictures early and then
 * starts the countdown. A picture that is missing does not stop init(); only a failure of the base
 * layer does.
 */
#include "game/play/new_game_view.h"

#include <cmath>
#include <string>

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/services/log.h"
#include "game/guide/guide_visuals.h"

namespace pobbly {

using namespace game;

// The panels keep references to this object and their actions capture it, which holds because they
// are its own members. The actions run on a press, not during construction.
NewGameView::NewGameView(Director& director)
    : BasicActivity(director),
      quitPrompt_(*this),
      resultPanel_(*this, {[this] { PlayAgainCallback(); }, [this] { BackMain(); }, [this] { SendToFriendS(); },
                           [this] { SendToQuan(); }}),
      nameEntry_(*this, this, [this] { UpRank(); }) {}

bool NewGameView::init() {
  if (!BasicActivity::init()) return false;
  setKeypadEnabled(true);
  guide::startScene(director_, guide::Where::Game);
  addImageCache();
  InitView();
  preloadPictures();
  preloadBursts();
  OpeningAnimation();
  seedAccumulator = 0;
  askForTicket();
  return true;
}

void NewGameView::addImageCache() {
  auto sheet = director_.textures().get(kTileSheet);
  // Without the sheet no frame is registered; the loss is logged and init() goes on.
  if (!sheet) {
    director_.log().write(std::string("missing tile sheet ") + kTileSheet);
    return;
  }
  auto& frames = director_.spriteFrames();
  for (int n = 0; n < 20; ++n) {
    auto f = std::make_shared<SpriteFrame>();
    f->texture = sheet;
    // The sheet is read in rows of five: for n = 7 the column is 7 % 5 = 2 and the row 7 / 5 = 1,
    // so the cell starts at (2 * kTileCell, kTileCell) and is named "7".
    f->rect = Rect{{static_cast<float>(kTileCell * (n % 5)), static_cast<float>(kTileCell * (n / 5))},
                   {static_cast<float>(kTileCell), static_cast<float>(kTileCell)}};
    f->name = std::to_string(n);
    frames.add(f->name, f);
  }
}

void NewGameView::preloadPictures() {
  // Pictures that appear only later in a game are decoded now, while the countdown runs, so
  // that the first praise, super mode or game over does not stall its frame.
  static constexpr const char* kLater[] = {
      "UI/Nice.png",
      "UI/ShuaiQi.png",
      "UI/NiuB.png",
      "UI/TianC.png",
      "UI/supertu.png",
      "UI/super.png",
      "a/3.png",
      "a/4.png",
      "a/5.png",
      "UI/1ci.png",
      "UI/fail.png",
      "UI/defen_wenzi.png",
      "UI/iceKuang.png",
      "button/noDo.png",
      "UI/Qite.png",
      "button/gou.png",
      "button/playAgain.png",
      "button/playAgain1.png",
      "button/backMain.png",
      "button/backMain1.png",
      "button/weixinhaoyou.png",
      "button/pengyouquan.png",
      "button/Yes.png",
      "button/No.png",
      "button/isCun.png",
  };
  for (const char* path : kLater) director_.textures().get(path);
}

// Clears the marks alone; the marked tiles' sprites are put upright by setBackMarked().
void NewGameView::ResetIsSelect() { marks.fill(0); }

}  // namespace pobbly
