// One world of the desktop program: the director with the real services and the desktop's
// host methods, set up from the command line.
#pragma once

#include <memory>
#include <string>

#include "engine/core/director.h"
#include "host/desktop/command_line.h"
#include "host/desktop/desktop_host.h"

namespace pobbly {

struct DesktopWorld {
  std::unique_ptr<Director> director;
  std::unique_ptr<DesktopHost> host;  // after the director: it uses the director's clock and log
  std::string dataDir;
  std::string assetsDir;
};

// Builds the world: settings in <dataDir>/settings.db (in memory, with a warning, when the file
// cannot be opened), SDL_mixer audio for a window and recorded audio headless, the desktop host
// methods, the system clock and the standard generator.
std::unique_ptr<DesktopWorld> makeDesktopWorld(const CommandLine& cl, std::string& error);

}  // namespace pobbly
