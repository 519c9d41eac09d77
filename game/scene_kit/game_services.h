// The game's own services, which the engine knows nothing of: kept in the director's world
// beside the engine's (Services::app), so each world has its own and a test's fresh world
// starts from its own.
#pragma once

#include <string>
#include <utility>

#include "engine/core/director.h"

namespace pobbly {

class GameServices final : public AppServices {
 public:
  explicit GameServices(std::string rankServerAddress = {}) : rankServer(std::move(rankServerAddress)) {}

  // The rank server's base address ("http://host:port"); empty when none is set, and then
  // every rank request fails at once as a network failure.
  std::string rankServer;
};

// The game services of a director's world. A world made without them (a proof's replay, an
// engine test) gets empty ones, with no rank server, the first time they are asked for.
GameServices& gameServices(Director& d);

}  // namespace pobbly
