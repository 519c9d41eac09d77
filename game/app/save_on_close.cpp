#include "game/app/save_on_close.h"

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "game/play/new_game_view.h"

namespace pobbly {

bool saveGameInPlay(Director& director, AfterSave after) {
  // During a scene change the scene that leaves has already kept or given up its game.
  if (director.isTransitioning()) return false;
  Scene* scene = director.runningScene();
  if (!scene) return false;
  for (const auto& child : scene->children())
    if (auto* view = dynamic_cast<NewGameView*>(child.get())) return view->SaveOnClose(after == AfterSave::GoesOn);
  return false;
}

}  // namespace pobbly
