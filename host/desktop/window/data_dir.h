// Where the desktop program keeps the player's files (settings, device identifier, share cards).
#pragma once

#include <string>

namespace pobbly {

// $XDG_DATA_HOME/pobbly, or ~/.local/share/pobbly when that is unset, empty or relative (the
// XDG rules say relative paths are to be ignored).
std::string defaultDataDir();

// Creates the folder and any missing parents; true when it exists as a folder afterwards.
bool ensureDir(const std::string& path);

}  // namespace pobbly
