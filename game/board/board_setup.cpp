// The first board of a game, made when the opening countdown ends.
#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/clock.h"
#include "engine/services/settings_store.h"
#include "game/board/new_game_view.h"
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
    // Row 2 is the first waiting row, prepared while the screen was built.
    for (int c = 0; c < kColumns; ++c)
      if (waitingRow[c]) putTile(c, 2, waitingRow[c]->tag(), cellPosition(c, 2));
    // The guided first game starts with five rows, every later game with three.
    int filledRows = settings.getInt(keys::kJiaocheng, 0) > 9 ? 3 : 5;
    auto& random = director_.random();
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        if (r == 2) continue;
        random.seed(static_cast<uint32_t>(director_.clock().nowSeconds() + 9 * c + r));
        int32_t x = random.next();
        int colour = (c == 0 || c == 7) ? x % 3 : x % 4;
        if (r < filledRows) putTile(c, r, colour, cellPosition(c, r));
      }
    }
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
  if (settings.getInt(keys::kJiaocheng, 0) != 1) schedule("UpMove", 4.0f, [this] { UpMove(); });
}

void NewGameView::ChageStatus() { gameState = Playing; }

}  // namespace pobbly
