// The bomb: the button arms it, the next touch on a tile marks the 3 x 3 block around it, and
// releasing that touch blows the block up.
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rules/pop.h"
#include "game/guide/guide_visuals.h"
#include "game/guide/blinking_cells.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

// The armed highlight over the bomb button.
static std::shared_ptr<Sprite> bombHighlight(Director& d) {
  auto s = blinkingCells(d, kPropButtonSheet, kArmedBombCells[0], kArmedBombCells[0], kArmedBombCells[1]);
  if (s) {
    s->setPosition(kPropButtonPlaces[kBombButton].at);
    s->setScale(0.9f);
  }
  return s;
}

void NewGameView::BombCallback() {
  auto& settings = director_.settings();
  if (!isOpenFor(guide::Control::Bomb)) return;
  int32_t step = guideStep();
  int32_t bombs = settings.getInt(keys::kBombCount, keys::kPropCountDefault);
  if (bombs <= 0 && !guide::isStepAction(step, guide::Event::BombArmed)) {
    openShopForMoreProps();
    return;
  }
  abandonTouch();
  if (bombArmed == 1) {
    disarmBomb();
  } else {
    bombArmed = 1;
    if (Node* panel = controlPanel())
      if (auto h = bombHighlight(director_)) panel->addChild(h, 1, kTagBombHighlight);
    guide::advance(director_, *this, guide::Event::BombArmed, guide::Where::Game);
  }
}

void NewGameView::disarmBomb() {
  bombArmed = 0;
  if (Node* panel = controlPanel()) panel->removeChildByTag(kTagBombHighlight, true);
}

void NewGameView::BoomCallback(int column, int row) {
  for (int i : bombBlock(codes(), column, row)) {
    marks[i] = 1;
    Dese(grid[i].get());
  }
}

void NewGameView::bombBlast(const Touch& touch) {
  auto& settings = director_.settings();
  playSoundEffect("music/zhadan.mp3");
  fallingCount = 0;
  disarmBomb();
  int32_t bombs = settings.getInt(keys::kBombCount, keys::kPropCountDefault);
  // The guide's own blast is free, and so is one armed by the guide with no bomb owned: the
  // count never goes below 0 and no use of the allowance is spent for a bomb not had.
  if (bombs > 0 && !guide::isStepAction(guideStep(), guide::Event::BombBlasted)) {
    --bombs;
    spendPropUse();
  }
  settings.setInt(keys::kBombCount, bombs);
  settings.flush();
  refreshNumber(controlPanel(), kTagBombCount, bombs, kBombCountAt, kCountLabelScale, 0);
  EliminateExpression(touch);
  while (FallEliminate1()) {
  }
  ResetIsSelect();
  touchActive = 0;
  guide::advance(director_, *this, guide::Event::BombBlasted, guide::Where::Game);
}

}  // namespace pobbly
