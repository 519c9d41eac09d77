// Runs a parsed script against a launched world. Each input command is queued and handled in
// a frame of its own, which runs at once (a tap is two frames: down, then up); time passes
// only through input commands and advance/frames.
#pragma once

#include <functional>
#include <string>

#include "host/desktop/tools/script.h"

namespace pobbly {

class Director;
class SettableClock;

class ScriptRunner {
 public:
  struct Hooks {
    std::function<void(int frames)> runFrames;                // lets n frames pass
    std::function<bool(const std::string& path)> screenshot;  // false: not written
  };

  ScriptRunner(const Script& script, Director& director, SettableClock& clock, Hooks hooks);

  // The prelude (leading clock and set commands), before the game is launched.
  void applyPrelude();
  // The commands after the prelude. Returns 0, or 1 when a command could not be carried out
  // (error is then "FILE:LINE: message"). Stops early at quit or when the game has ended.
  int run(std::string& error);
  bool quit() const { return quit_; }

 private:
  bool execute(const ScriptCommand& cmd, std::string& message);

  const Script& script_;
  Director& director_;
  SettableClock& clock_;
  Hooks hooks_;
  bool quit_ = false;
};

}  // namespace pobbly
