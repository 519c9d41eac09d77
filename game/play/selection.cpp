// Touches on the board: the touched tile, its group by flood fill, the wobble, the set-back of
// a lone tile and the pop of a group.
#include <cmath>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rules/fill.h"
#include "game/guide/guide_visuals.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

void NewGameView::onEnter() {
  // Single touches at priority 0, not swallowed; the menus take theirs first.
  setTouchEnabled(true, 0, false);
  BasicActivity::onEnter();
}

void NewGameView::onExit() {
  setTouchEnabled(false);
  BasicActivity::onExit();
}

bool NewGameView::onTouchBegan(const Touch& touch) {
  if (!isOpenFor(guide::Control::BoardTouch) || fallingCount > 0 || touchActive == 1) return false;
  touchActive = 1;
  NextStep(touch);
  return true;
}

void NewGameView::onTouchMoved(const Touch&) { director_.log().write("touch moved"); }

void NewGameView::NextStep(const Touch& touch) {
  if (!boardContainer) return;
  Vec2 p = touch.location - boardContainer->position();
  // Tile boxes overlap by 10 points: the lower column, then the lower row, wins.
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      Sprite* tile = tileSprite(c, r);
      if (!tile || !tile->boundingBox().contains(p)) continue;
      ResetIsSelect();
      if (bombArmed == 1)
        BoomCallback(c, r);
      else
        groupSize = FindSelectSame(c, r);
      return;
    }
  }
  bombArmed = 0;
  if (Node* panel = controlPanel()) panel->removeChildByTag(kTagBombHighlight, true);
  ResetIsSelect();
}

int NewGameView::FindSelectSame(int column, int row) {
  Codes board = codes();
  std::vector<int> group = fillGroup(board, marks, column, row);
  for (int i : group) Dese(grid[i].get());
  return static_cast<int>(group.size());
}

void NewGameView::Dese(Sprite* sprite) {
  if (!sprite) return;
  sprite->runAction(RepeatForever::create(Sequence::create({RotateBy::create(0.1f, 20), RotateBy::create(0.1f, -20)})));
}

void NewGameView::setBackMarked() {
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r)
      if (marks[cellIndex(c, r)] && tileSprite(c, r)) replaceTile(c, r, codes()[cellIndex(c, r)]);
}

void NewGameView::abandonTouch() {
  if (touchActive == 0) return;
  setBackMarked();
  ResetIsSelect();
  groupSize = 0;
  touchActive = 0;
}

void NewGameView::onTouchEnded(const Touch& touch) {
  if (touchActive == 0) return;  // the touch was given up while the finger was down
  if (bombArmed == 1) {
    bombBlast(touch);
    return;
  }
  if (groupSize < 2) {
    touchActive = 0;
    setBackMarked();
    ResetIsSelect();
    return;
  }
  EliminateExpression(touch);
  fallingCount = 0;
  while (FallEliminate1()) {
  }
  ResetIsSelect();
  touchActive = 0;
  guide::advance(director_, *this, guide::Event::GroupPopped, guide::Where::Game);
}

void NewGameView::onTouchCancelled(const Touch&) {
  // A cancelled touch pops nothing: the selection is set back and the board takes touches again.
  abandonTouch();
}

}  // namespace pobbly
