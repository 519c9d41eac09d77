// The window's size and fullscreen state, kept in the data directory between runs (not in the
// game's settings store: they belong to this machine's desktop, not to the game).
#pragma once

#include <optional>
#include <string>

namespace pobbly {

struct WindowState {
  int width = 0;  // the window's size in screen points when it is not fullscreen
  int height = 0;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

inline constexpr const char* kWindowStateFile = "window.conf";

// Reads "<dataDir>/window.conf": lines "width N", "height N", "fullscreen 0|1". A missing file,
// or one with a size out of reason, gives nothing (the window then fits the screen).
std::optional<WindowState> loadWindowState(const std::string& dataDir);
// Writes it whole through a temporary file, so a crash leaves the old or the new one.
bool saveWindowState(const std::string& dataDir, const WindowState& state);

}  // namespace pobbly
