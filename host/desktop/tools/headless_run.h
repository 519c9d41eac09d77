// The program without a window: it launches the game on the headless backend and runs it as
// fast as it goes, for --frames frames, through a script, through a replay or with the bot,
// writing pictures (--screenshot, --screenshot-every), the state dump and the replay.
#pragma once

#include <cstdio>

#include "host/desktop/window/command_line.h"

namespace pobbly {

class RunSession;

// Returns the program's exit code: 0, RunSession::kFailed or RunSession::kMalformed. Bot
// results go to `out`, problems to `err`.
int runHeadless(RunSession& session, std::FILE* out, std::FILE* err);
// Opens the session for the command line and runs it.
int runHeadless(const CommandLine& cl, std::FILE* out, std::FILE* err);

}  // namespace pobbly
