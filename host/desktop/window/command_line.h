// The desktop program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pobbly {

struct CommandLine {
  bool headless = false;
  int frames = -1;             // headless: frames to run (-1: the default)
  std::string screenshot;      // last frame, or a series with screenshotEvery
  double screenshotEvery = 0;  // seconds between pictures; 0: only the last frame
  std::string dataDir;         // settings and host files; empty: the XDG data directory
  std::string assetsDir;       // empty: the pack built into the program
  bool verbose = false;        // debugging log on stderr
  int width = 0;               // --size: the window's (headless: the pictures') size; 0: fitted
  int height = 0;
  std::string lang;        // --lang: "en" or "zh"; empty: from the locale
  std::string rankServer;  // the rank server's base address; empty: POBBLY_RANK_SERVER
  bool help = false;
  bool version = false;

  // Playing without a window.
  std::string script;      // headless: run this script of input commands
  std::string replay;      // headless: play this replay back
  bool autoplay = false;   // headless: the bot plays
  int games = 1;           // autoplay: games to play
  uint64_t seed = 1;       // autoplay: the bot's seed
  bool skipGuide = false;  // autoplay: the first-play guide counts as finished
  std::string dump;        // write the state dump here at the end
  std::string record;      // record the input and the clock into this replay file

  // Watching a verified game played back: a proof file, or the rank server's address of one.
  std::string watch;

  // Scripts, replays and the bot start from a fresh installation (settings in memory, host
  // files in a scratch folder) unless a data folder is given.
  bool freshWorld() const { return (!script.empty() || !replay.empty() || autoplay) && dataDir.empty(); }
};

// Parses argv; on a bad argument returns nullopt and sets error to a one-line message.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string usageText();

// The rank server's address: --rank-server, else the environment's POBBLY_RANK_SERVER (given
// as envValue, null when unset), without a trailing "/". Empty when neither is set; false with
// error set when the one in use is not an http:// or https:// address.
bool rankServerAddress(const CommandLine& cl, const char* envValue, std::string& address, std::string& error);

inline constexpr int kDefaultHeadlessFrames = 240;

}  // namespace pobbly
