// The desktop program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pobbly {

struct CommandLine {
  bool headless = false;
  int frames = -1;                  // headless: frames to run (-1: the default)
  std::string screenshot;           // last frame, or a series with screenshotEvery
  double screenshotEvery = 0;       // seconds between pictures; 0: only the last frame
  std::string dataDir;              // settings and host files; empty: the XDG data directory
  std::string assetsDir;            // empty: the pack built into the program
  bool verbose = false;             // debugging log on stderr
  bool help = false;
};

// Parses argv; on a bad argument returns nullopt and sets error to a one-line message.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string usageText();

inline constexpr int kDefaultHeadlessFrames = 240;

}  // namespace pobbly
