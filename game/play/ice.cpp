// The ice: the board freezes for 6 s of play (no row rises, every tile shows its frozen
// picture, an ice frame covers the board), then thaws, and a row rises on the next frame.
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rules/tile_code.h"
#include "game/guide/guide_visuals.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

namespace {
constexpr float kFreezeSeconds = 6.0f;
constexpr int kIceBurst = 10;  // the burst kind of "plist/ice.plist"
}  // namespace

void NewGameView::IceCallback() {
  auto& settings = director_.settings();
  if (!isOpenFor(guide::Control::Ice) || frozen == 1) return;
  int32_t step = guideStep();
  // The guide's own freeze is free.
  bool free = guide::isStepAction(step, guide::Event::IceUsed);
  if (bombArmed == 1) disarmBomb();
  int32_t ice = settings.getInt(keys::kFreezeCount, keys::kPropCountDefault);
  if (!free && ice <= 0) {
    openShopForMoreProps();
    return;
  }
  playSoundEffect("music/ice.mp3");
  if (Sprite* frame = addSprite("UI/iceKuang.png", kIceFrameAt, kZIceFrame)) frame->setTag(kTagIceFrame);
  if (!free) {
    --ice;
    spendPropUse();
  }
  settings.setInt(keys::kFreezeCount, ice);
  settings.flush();
  refreshNumber(controlPanel(), kTagIceCount, ice, kIceCountAt, kCountLabelScale, 0);

  frozen = 1;
  stopRiseTimer();
  shiftEveryTile(kFrozenOffset);
  if (Node* boardFrame = getChildByTag(kTagBoardFrame)) Lizixiaoguo(boardFrame->position(), kIceBurst);
  // An ice that moves the guide on (the guided first game, or a game continued after it)
  // keeps the board frozen for the rest of the game.
  if (!guide::advance(director_, *this, guide::Event::IceUsed, guide::Where::Game))
    schedule("JieDongcCallback", kFreezeSeconds, [this] { JieDongcCallback(); });
}

void NewGameView::JieDongcCallback() {
  unschedule("JieDongcCallback");
  playSoundEffect("music/jiechu.mp3");
  frozen = 0;
  shiftEveryTile(-kFrozenOffset);
  // A game that ended while the ice held (the quit prompt's way back restarts the rise during a
  // freeze) stays ended: no rise follows.
  if (gameState != Over) {
    // A fresh timer, so that the rise comes on the next frame even when the row-rise timer
    // was running already.
    stopRiseTimer();
    startRiseTimer(0);
  }
  removeChildByTag(kTagIceFrame, true);
}

void NewGameView::shiftEveryTile(int offset) {
  landFallingTiles();
  bool freezing = offset > 0;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r)
      if (int code = codes()[cellIndex(c, r)]; code != kEmpty && isFrozen(code) != freezing)
        replaceTile(c, r, code + offset);
}

void NewGameView::landFallingTiles() {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      Sprite* tile = tileSprite(c, r);
      // A resting tile sits exactly on its cell's centre (whole points); the grid already holds
      // a falling tile in the cell it is hopping to.
      if (!tile || tile->position() == cellPosition(c, r)) continue;
      bool hopping = tile->numberOfRunningActions() > 0;
      tile->setPosition(cellPosition(c, r));
      replaceTile(c, r, codes()[cellIndex(c, r)]);
      if (hopping) XIajiangCallback();
    }
  }
}

}  // namespace pobbly
