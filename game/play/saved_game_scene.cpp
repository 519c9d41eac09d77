// The game scene's side of the saved game: the board's tiles to the "Archive" text and back.
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/store/keys.h"
#include "game/store/saved_game.h"

namespace pobbly {

using namespace game;

void NewGameView::SaveData() {
  // Not flushed here: the caller writes "CunDang" next and flushes both together.
  director_.settings().setString(keys::kArchive, archiveText(codes()));
}

void NewGameView::LoadData() {
  Codes board = restoreBoard(director_.settings().getString(keys::kArchive, keys::kArchiveDefault));
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r)
      if (int code = board[cellIndex(c, r)]; code != kEmpty) putTile(c, r, code, cellPosition(c, r));
}

}  // namespace pobbly
