// `pobbly --watch FILE|URL`: a verified game played back, exactly as it was played, in the window
// (Space pauses, 1 to 4 choose 1x, 2x, 4x or 8x, End jumps to the end, Escape closes) or headless
// to its end (--dump, --screenshot), from a proof file or from the rank server that keeps it
// (its /api/game/ID, or the leaderboard's /play/?watch=ID link). The player's input never
// reaches the game, and nothing of the installation is read or written: the game's store is the
// proof's start, in memory.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "host/desktop/window/command_line.h"

namespace pobbly {

class ProofWatch;

// The proof's bytes and the version of the game that verified them (the rank server's
// X-Pobbly-Game-Version; none for a file).
struct WatchedBytes {
  std::string bytes;
  std::optional<std::string> verifiedBy;
};
// Reads a proof file, or fetches the game from the rank server: an http(s) address is the
// game's /api/game/ID, or any address of the server with a watch=ID query (the leaderboard's
// link), which names the same. False with error set to a sentence when it cannot be had.
bool loadWatchedBytes(const std::string& fileOrUrl, WatchedBytes& out, std::string& error);
// The /api/game/ID address that an address given to --watch names.
std::string gameAddress(const std::string& url);

// A window's event, as a watch takes it: its keys act on the watch, and no press, touch or text
// reaches the game. True when the event is the watch's (kept from the game); false for what
// the window handles as usual (closing, resizing, focus, F11). Escape sets `close`.
bool takeWatchEvent(const SDL_Event& e, ProofWatch& watch, bool& close);

// Runs the watch the command line asks for; the program's exit code: 0 when the game played
// again ends with the proof's score, 1 when it cannot be played or ends otherwise. Headless
// results go to `out`, problems to `err`; a window ends early when quitRequested says so.
int runWatch(const CommandLine& cl, std::FILE* out, std::FILE* err, std::function<bool()> quitRequested = {});

}  // namespace pobbly
