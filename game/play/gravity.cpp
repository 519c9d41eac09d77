// Tiles above a gap drop straight down in one hop; the grid takes its new shape at once.
#include "engine/core/director.h"
#include "game/play/new_game_view.h"
#include "game/rules/falls.h"

namespace pobbly {

using namespace game;

bool NewGameView::FallEliminate1() {
  std::optional<Fall> fall = nextFall(codes());
  if (!fall) return false;
  showFall(*fall);
  return true;
}

void NewGameView::XIajiangCallback() { --fallingCount; }

}  // namespace pobbly
