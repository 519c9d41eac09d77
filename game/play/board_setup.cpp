// The first board of a game, made when the opening countdown ends.
#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rules/generation.h"
#include "game/rules/rise.h"
#include "game/guide/guide_visuals.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

void NewGameView::StartGame() {
  auto& settings = director_.settings();
  removeChildByTag(kTagShade, true);
  int32_t enter = settings.getInt(keys::kEnter, 0);
  if (enter == keys::kEnterNewGame) {
    settings.setInt(keys::kDaojv, keys::kDaojvDefault);
    settings.flush();
    // The guided first game starts with more rows than later games; the first waiting row,
    // prepared while the screen was built, is one of them.
    layTiles(firstBoard(*boardRandom(), waitingRowCodes(), guide::firstBoardRows(guideStep())));
  } else if (enter == keys::kEnterContinue) {
    LoadData();
    schedule("UPdaoJVshiyong", 0, [this] { UPdaoJVshiyong(); });
  }
  if (boardContainer)
    boardContainer->runAction(Sequence::create({MoveBy::create(0.5f, kBoardInPlay - kBoardStart),
                                                CallFunc::create([this] { ChageStatus(); }, "ChageStatus")}));
  addUpExpression();
  ResetIsSelect();
  // The guided first game shows its first hint instead and no row rises.
  if (guide::stepFor(guideStep()).rowsRise) startRiseTimer(kRiseSeconds);
  guide::showOnBuild(director_, *this, guide::Where::Game);
}

void NewGameView::ChageStatus() { setGameState(Playing); }

bool NewGameView::isOpenFor(guide::Control control) const {
  return isOpenForPlay() && guide::letsThrough(guideStep(), control);
}

void NewGameView::loadBoard(const Codes& board) {
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) clearCell(c, r);
  for (int r = kRows - 1; r >= 0; --r)
    for (int c = 0; c < kColumns; ++c)
      if (int code = board[cellIndex(c, r)]; code != kEmpty) putTile(c, r, code, cellPosition(c, r));
}

void NewGameView::setCounts(const Counts& counts) {
  auto set = [](auto& field, const auto& value) {
    if (value) field = *value;
  };
  set(groupSize, counts.groupSize);
  set(riseCount, counts.riseCount);
  set(finalScore, counts.finalScore);
  set(superProgress, counts.superProgress);
  set(pendingScore, counts.pendingScore);
  set(pendingCoins, counts.pendingCoins);
  set(nameEntryOpen, counts.nameEntryOpen);
}

int32_t NewGameView::guideStep() const { return director_.settings().getInt(keys::kJiaocheng, 0); }

}  // namespace pobbly
