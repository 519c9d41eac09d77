/*
 * Turns the program's arguments into a CommandLine or a one-sentence error. parseCommandLine()
 * first reads the options in one pass and checks each value by itself, then checks the
 * combinations, so those checks do not depend on the order of the options. It stops at the first
 * problem, returns nullopt and leaves the reason in error. rankServerAddress() settles the
 * server's address from the option or the environment; the parser calls it too, so that a bad
 * address is refused at once. Text from the user goes through printable() before it enters a
 * message.
 */
#include "host/desktop/window/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/services/http_client.h"
#include "host/desktop/window/outside_text.h"

namespace pobbly {

namespace {
// True only when the whole text is a number that fits an int: an empty text, 12x, +5 and an
// overflowing value all fail. -3 passes, so callers check the range themselves.
bool parseInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
// The longest pause between pictures of a series: a day of game time.
constexpr double kMaxScreenshotEvery = 24 * 3600;
// strtod() leaves end behind the last character it used, so 5s is refused for the s left over,
// while 0.5 and 1e3 pass. It also reads inf and nan, which isfinite() turns away.
bool parseSeconds(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out) && out > 0 && out <= kMaxScreenshotEvery;
}
}  // namespace

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  // These remember that an option was typed, which its value cannot show: --games 1 leaves the
  // same number as the default, yet it still needs --autoplay.
  bool gamesGiven = false, seedGiven = false, framesGiven = false, skipGuideGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i onto it, so that the loop does not read it
    // as an option. Whatever follows is taken, even a text that starts with dashes: --dump
    // --headless sets the dump path to --headless.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = printable(a) + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--verbose") {
      cl.verbose = true;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      if (!parseInt(v, cl.frames) || cl.frames < 0) {
        error = "--frames needs a whole number of frames, not '" + printable(v) + "'";
        return std::nullopt;
      }
      framesGiven = true;
    } else if (a == "--screenshot") {
      if (!value(cl.screenshot)) return std::nullopt;
    } else if (a == "--screenshot-every") {
      if (!value(v)) return std::nullopt;
      if (!parseSeconds(v, cl.screenshotEvery)) {
        error = "--screenshot-every needs a positive number of seconds, at most 86400, not '" + printable(v) + "'";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      if (!value(cl.dataDir)) return std::nullopt;
    } else if (a == "--rank-server") {
      if (!value(cl.rankServer)) return std::nullopt;
      // Only the check matters here: the trimmed address is dropped and cl.rankServer keeps the
      // text as typed, so code that needs the address has to call rankServerAddress() again.
      std::string address;
      if (!rankServerAddress(cl, nullptr, address, error)) return std::nullopt;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      // Split at the first x: 854x480 gives 854 and 480. In 854x480x2 the second part is 480x2,
      // which parseInt() refuses, as it does the empty first part of x480.
      size_t x = v.find('x');
      if (x == std::string::npos || !parseInt(v.substr(0, x), cl.width) || !parseInt(v.substr(x + 1), cl.height) ||
          cl.width < 1 || cl.height < 1 || cl.width > 16384 || cl.height > 16384) {
        error = "--size needs WIDTHxHEIGHT in pixels, e.g. 854x480, not '" + printable(v) + "'";
        return std::nullopt;
      }
    } else if (a == "--lang") {
      if (!value(cl.lang)) return std::nullopt;
      if (cl.lang != "en" && cl.lang != "zh") {
        error = "--lang takes en or zh, not '" + printable(cl.lang) + "'";
        return std::nullopt;
      }
    } else if (a == "--assets") {
      if (!value(cl.assetsDir)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(cl.script)) return std::nullopt;
    } else if (a == "--replay") {
      if (!value(cl.replay)) return std::nullopt;
    } else if (a == "--record") {
      if (!value(cl.record)) return std::nullopt;
    } else if (a == "--watch") {
      if (!value(cl.watch)) return std::nullopt;
    } else if (a == "--dump") {
      if (!value(cl.dump)) return std::nullopt;
    } else if (a == "--autoplay") {
      cl.autoplay = true;
    } else if (a == "--skip-guide") {
      cl.skipGuide = true;
      skipGuideGiven = true;
    } else if (a == "--games") {
      if (!value(v)) return std::nullopt;
      if (!parseInt(v, cl.games) || cl.games < 1) {
        error = "--games needs a whole number of games, 1 or more, not '" + printable(v) + "'";
        return std::nullopt;
      }
      gamesGiven = true;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      // Read straight into cl.seed and not through parseInt(), so the field's own type sets the
      // largest seed; a number beyond it is an error and does not wrap.
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), cl.seed);
      if (ec != std::errc() || p != v.data() + v.size()) {
        error = "--seed needs a whole number 0 or more, not '" + printable(v) + "'";
        return std::nullopt;
      }
      seedGiven = true;
    } else {
      error = "unknown argument '" + printable(a) + "' (see --help)";
      return std::nullopt;
    }
  }
  // Tested after all arguments are read, so --screenshot may stand before or after
  // --screenshot-every.
  if (cl.screenshotEvery > 0 && cl.screenshot.empty()) {
    error = "--screenshot-every needs --screenshot PATH";
    return std::nullopt;
  }
  // Each test adds 0 or 1: --script together with --autoplay makes 2 and is refused below.
  int modes = !cl.script.empty() + !cl.replay.empty() + cl.autoplay;
  // Means something only when modes is not 0; with no mode given it falls through to --autoplay.
  const char* mode = !cl.script.empty() ? "--script" : !cl.replay.empty() ? "--replay" : "--autoplay";
  if (modes > 1) {
    error = "--script, --replay and --autoplay do not go together";
    return std::nullopt;
  }
  // From here on modes is 0 or 1, so mode names the one that was given.
  if (modes && !cl.headless) {
    error = std::string(mode) + " runs without a window: add --headless";
    return std::nullopt;
  }
  if (modes && framesGiven) {
    error = std::string("--frames does not go with ") + mode + ", which decides how long the run lasts";
    return std::nullopt;
  }
  if ((gamesGiven || seedGiven || skipGuideGiven) && !cl.autoplay) {
    // The message names a single option even when several were given: --games before --seed before
    // --skip-guide.
    error = std::string(gamesGiven ? "--games" : seedGiven ? "--seed" : "--skip-guide") + " needs --autoplay";
    return std::nullopt;
  }
  if (!cl.watch.empty()) {
    // A watch plays the proof's own game from its own start: nothing of an installation goes
    // in or comes out.
    const char* other = modes            ? mode
                        : !cl.record.empty() ? "--record"
                        : !cl.dataDir.empty() ? "--data-dir"
                        : !cl.rankServer.empty() ? "--rank-server"
                                                 : nullptr;
    // other is the first conflict found, or null when there is none. --frames, --size, --dump and
    // the picture options are not in the list and may go with --watch.
    if (other) {
      error = std::string("--watch plays a recorded game on its own and takes no ") + other;
      return std::nullopt;
    }
  }
  if (!cl.replay.empty() && !cl.dataDir.empty()) {
    error = "--replay starts from the settings in its file and takes no --data-dir";
    return std::nullopt;
  }
  return cl;
}

// Written by hand apart from the parser, so a new option or a changed default needs its line here
// too.
std::string usageText() {
  return "usage: pobbly [options]\n"
         "  --headless                 run without a window, as fast as possible\n"
         "  --frames N                 headless: run N frames of 1/60 s (default 240);\n"
         "                             windowed: stop after N\n"
         "  --screenshot PATH          write the last frame as a PNG\n"
         "  --screenshot-every SECONDS also write one picture every SECONDS of game time\n"
         "                             (a %d in PATH takes the picture number, else _000001 ...)\n"
         "  --data-dir DIR             keep settings and host files in DIR\n"
         "                             (default: $XDG_DATA_HOME/pobbly or ~/.local/share/pobbly)\n"
         "  --assets DIR               read the asset pack from DIR (default: share/pobbly/pack of\n"
         "                             the installation, else assets/pack of the source tree)\n"
         "  --lang en|zh               the pictures' language (default: from LANGUAGE, LC_ALL,\n"
         "                             LC_MESSAGES or LANG; Chinese unless they ask for English)\n"
         "  --size WxH                 the window's size (headless: the pictures'), letterboxed\n"
         "                             (default: the last size, or the largest that fits)\n"
         "  --rank-server URL          the rank server's address, e.g. http://127.0.0.1:8080\n"
         "                             (default: $POBBLY_RANK_SERVER; without one the rank\n"
         "                             board shows the network error and uploads fail)\n"
         "  --script FILE              headless: run the input commands in FILE\n"
         "  --autoplay                 headless: the bot plays whole games\n"
         "  --games N                  autoplay: play N games (default 1)\n"
         "  --seed S                   autoplay: the bot's seed (default 1)\n"
         "  --skip-guide               autoplay: the first-play guide counts as finished\n"
         "                             (without it the bot first plays through the guide)\n"
         "  --replay FILE              headless: play a recorded run back\n"
         "  --record FILE              record the input and the clock into FILE\n"
         "  --dump PATH                write the state dump (JSON) at the end\n"
         "  --watch FILE|URL           watch a verified game played back: a proof file, or the\n"
         "                             rank server's /api/game/ID or leaderboard /play/?watch=ID\n"
         "                             (keys: Space pause, 1-4 speed 1x/2x/4x/8x, End jump to\n"
         "                             the end, Escape close; headless: to the end at once)\n"
         "  --verbose                  debugging log on standard error\n"
         "  --version                  the program's version\n"
         "  --help                     this text\n";
}

// True with an empty address means that no server is set, which is not an error; callers have to
// test for it. On false the address is empty and error holds the reason.
bool rankServerAddress(const CommandLine& cl, const char* envValue, std::string& address, std::string& error) {
  const bool fromFlag = !cl.rankServer.empty();
  // The option wins over the environment, and a null envValue counts as unset. Trailing slashes
  // are cut off next, so that a path can be added with one slash; a text of slashes alone ends up
  // empty and counts as no server.
  address = fromFlag ? cl.rankServer : envValue ? envValue : "";
  while (!address.empty() && address.back() == '/') address.pop_back();
  if (address.empty()) return true;
  if (!isHttpUrl(address)) {
    // Names the source that the address came from, so that the user knows which of the two to
    // change.
    error = std::string(fromFlag ? "--rank-server" : "POBBLY_RANK_SERVER") +
            " needs an http:// or https:// address, not '" + printable(address) + "'";
    address.clear();
    return false;
  }
  return true;
}

}  // namespace pobbly
