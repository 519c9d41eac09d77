/*
 * Fetches the game's part of a director's services, filling an empty slot on first use and
 * throwing if another type occupies it.
 */
#include "game/scene_kit/game_services.h"

#include <memory>
#include <stdexcept>

namespace pobbly {

GameServices& gameServices(Director& d) {
  std::unique_ptr<AppServices>& app = d.services().app;
  if (!app) app = std::make_unique<GameServices>();
  auto* game = dynamic_cast<GameServices*>(app.get());
  if (!game) throw std::logic_error("the director's application services are not the game's");
  return *game;
}

}  // namespace pobbly
