// Tiles above a gap drop straight down in one hop; the grid takes its new shape at once.
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "game/board/board_rules.h"
#include "game/board/new_game_view.h"

namespace pobbly {

using namespace game;

bool NewGameView::FallEliminate1() {
  std::optional<Fall> fall = nextFall(codes());
  if (!fall) return false;
  int from = cellIndex(fall->column, fall->fromRow), to = cellIndex(fall->column, fall->toRow);
  grid[to] = std::move(grid[from]);
  grid[from].reset();
  ++fallingCount;
  int gap = fall->fromRow - fall->toRow;
  grid[to]->runAction(Sequence::create({JumpBy::create(0.15f, {0, -kPitch * gap}, 70, 1),
                                        CallFunc::create([this] { XIajiangCallback(); }, "XIajiangCallback")}));
  return true;
}

void NewGameView::XIajiangCallback() { --fallingCount; }

}  // namespace pobbly
