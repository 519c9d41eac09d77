/*
 * Replaces the first placeholder found in the pattern, or splits the path at its extension when
 * there is none.
 */
#include "engine/backend/screenshot_path.h"

#include <cctype>
#include <cstdlib>

namespace pobbly {

namespace {
std::string padded(uint64_t n, int width) {
  std::string s = std::to_string(n);
  // Longer numbers stay whole: 1234 at width 3 is still 1234.
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
  return s;
}
}  // namespace

std::string screenshotPath(const std::string& pattern, uint64_t index) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    size_t j = i + 1;
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
    if (j < pattern.size() && pattern[j] == 'd') {
      // Both "%4d" and "%04d" turn 7 into 0007.
      int width = j > i + 1 ? std::atoi(pattern.substr(i + 1, j - i - 1).c_str()) : 0;
      return pattern.substr(0, i) + padded(index, width) + pattern.substr(j + 1);
    }
  }
  size_t slash = pattern.find_last_of('/');
  size_t dot = pattern.find_last_of('.');
  // A dot in a directory name starts no extension: "out.d/shot" with 7 gives "out.d/shot_000007".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = pattern.size();
  return pattern.substr(0, dot) + "_" + padded(index, 6) + pattern.substr(dot);
}

}  // namespace pobbly
