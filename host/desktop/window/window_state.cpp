/*
 * Turns a WindowState into lines of a key and a number and back; a key renamed in the saver must
 * be renamed in the loader too.
 */
#include "host/desktop/window/window_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pobbly {

namespace {
constexpr int kMaxSide = 16384;
}

std::optional<WindowState> loadWindowState(const std::string& dataDir) {
  std::ifstream in(std::filesystem::path(dataDir) / kWindowStateFile);
  if (!in) return std::nullopt;
  WindowState s;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    long value = 0;
    // A line without a word and a number is skipped; a repeated key takes its last value.
    if (!(words >> key >> value)) continue;
    if (key == "width") s.width = int(value);
    if (key == "height") s.height = int(value);
    if (key == "fullscreen") s.fullscreen = value != 0;
  }
  // A size never read is still 0 and refused here, while a missing fullscreen line just means
  // false.
  if (s.width <= 0 || s.height <= 0 || s.width > kMaxSide || s.height > kMaxSide) return std::nullopt;
  return s;
}

bool saveWindowState(const std::string& dataDir, const WindowState& state) {
  std::filesystem::path dir(dataDir);
  std::filesystem::path tmp = dir / (std::string(kWindowStateFile) + ".tmp");
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "width " << state.width << "\nheight " << state.height << "\nfullscreen " << (state.fullscreen ? 1 : 0)
        << "\n";
    // Flushing brings out a write error before the rename, so the earlier file stays in place.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, dir / kWindowStateFile, ec);
  return !ec;
}

}  // namespace pobbly
