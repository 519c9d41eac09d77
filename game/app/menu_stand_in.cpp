/*
 * Stores the start mode before building the scene, which receives nothing but the director and so
 * depends on the settings.
 */
#include "game/app/menu_stand_in.h"

#include "engine/core/director.h"
#include "engine/services/settings_store.h"
#include "game/board/new_game_view.h"
#include "game/store/keys.h"

namespace pobbly {

std::shared_ptr<Scene> gameSceneInPlaceOfTheMenu(Director& director) {
  auto& settings = director.settings();
  // Only the value 1 means a saved game; an absent entry reads as 0 and starts anew.
  if (settings.getInt(keys::kCunDang, 0) == 1) {
    settings.setInt(keys::kEnter, keys::kEnterContinue);  // the continue button
  } else {
    settings.setInt(keys::kEnter, keys::kEnterNewGame);  // the new-game button
    settings.setInt(keys::kDangqian, 0);
  }
  settings.flush();
  return NewGameView::scene(director);
}

}  // namespace pobbly
