// One world of the desktop program: the director with the real services and the desktop's
// host methods, set up from the command line.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/core/director.h"
#include "engine/services/clock.h"
#include "engine/services/log.h"
#include "host/desktop/window/command_line.h"
#include "host/desktop/window/desktop_host.h"

namespace pobbly {

struct DesktopWorld {
  // What the player should know (a settings file set aside or not writable): always on standard
  // error, unlike the --verbose log. Before the director, which holds the store that uses it.
  std::unique_ptr<Log> notices;
  std::unique_ptr<Director> director;
  std::unique_ptr<DesktopHost> host;  // after the director: it uses the director's clock and log
  std::string dataDir;
  std::string assetsDir;
  std::string scratchDir;  // a fresh world's data folder, removed with the world
  // A window's audio (inside the director's recording of it), whose device the window opens
  // once its first frame is shown; null headless.
  SdlAudio* sdlAudio = nullptr;

  DesktopWorld() = default;
  DesktopWorld(const DesktopWorld&) = delete;
  DesktopWorld& operator=(const DesktopWorld&) = delete;
  ~DesktopWorld();
};

// Builds the world: settings in <dataDir>/settings.db (in memory, with a warning, when the file
// cannot be opened), SDL_mixer audio for a window (recorded as well; its device not opened
// yet) and recorded audio headless, the desktop host methods, the clock given (the system clock when none is) and the
// standard generator. A fresh world (CommandLine::freshWorld) keeps its settings in memory and
// its host files in a scratch folder.
// The asset pack the command line asks for (--assets, else the language's pack), checked to hold
// the pictures the game needs; false with error set when it does not.
bool chooseAssetsDir(const CommandLine& cl, std::string& dir, std::string& error);

std::unique_ptr<DesktopWorld> makeDesktopWorld(const CommandLine& cl, std::string& error,
                                               std::unique_ptr<Clock> clock = nullptr);

}  // namespace pobbly
