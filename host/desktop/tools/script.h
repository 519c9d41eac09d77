// Scripts of player input for headless runs: one command a line, '#' starts a comment line.
//
//   down X Y [FINGER]    a finger comes down at design point (X, Y) (finger 1 unless given)
//   move X Y [FINGER]    it moves there
//   up X Y [FINGER]      it lifts there
//   cancel [FINGER]      the system cancels the touch
//   tap X Y              down and up at one point
//   press IMAGE          taps the visible menu item that shows IMAGE ("button/playAgain.png")
//   type TEXT            types TEXT (the rest of the line) into the text field that has the focus
//   back                 the device's back key
//   key NAME...          each key pressed and let go in turn ("left", "right", "up", "down",
//                        "tab", "shift+tab", "space", "enter", "1" to "9"): the keyboard's
//                        highlight moves, or presses where it stands
//   keydown NAME, keyup NAME   a key goes down, comes up
//   pointer              the mouse moves (with no button down): the highlight goes
//   advance SECONDS      runs that much game time (a whole number of 1/60 s frames)
//   frames N             runs N frames
//   await [SECONDS]      game time stands still while the requests in flight are answered (in
//                        wall time, at most SECONDS, 10 unless given), then one frame delivers them
//   clock SECONDS        sets the wall clock the game reads (Unix seconds)
//   set KEY TYPE VALUE   stores a settings key; TYPE is int, bool (true/false) or string
//   screenshot PATH      writes the current frame as a PNG
//   dump PATH            writes the state dump
//   quit                 ends the run here
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/key.h"
#include "engine/services/settings_store.h"

namespace pobbly {

struct ScriptCommand {
  enum class Kind {
    Down,
    Move,
    Up,
    Cancel,
    Tap,
    Press,
    Type,
    Back,
    Key,
    KeyDown,
    KeyUp,
    Pointer,
    Frames,
    Await,
    Clock,
    Set,
    Screenshot,
    Dump,
    Quit
  };
  Kind kind = Kind::Quit;
  int line = 0;         // 1-based line in the file
  Vec2 point;           // down, move, up, tap
  int finger = 1;       // down, move, up, cancel
  int frames = 0;       // advance, frames
  int64_t seconds = 0;  // clock
  int waitMs = 0;       // await
  std::string text;     // press: the image; type: the text; set: the key; screenshot, dump: the path
  SettingValue value;   // set
  std::vector<pobbly::Key> keys;  // key, keydown, keyup
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;

  // The leading clock and set commands: applied before the game is launched, so a script
  // can fix the first board and the settings of a fresh installation.
  size_t preludeLength() const;
};

// Parses a whole script. A malformed line gives nullopt and sets error to
// "FILE:LINE: message", where what the message repeats of the line is escaped and cut.
std::optional<Script> parseScript(std::string_view text, const std::string& file, std::string& error);
// Reads a script of at most kMaxScriptBytes; *unreadable tells a file that cannot be read
// (missing, a folder) from a malformed one.
std::optional<Script> loadScript(const std::string& path, std::string& error, bool* unreadable = nullptr);

inline constexpr size_t kMaxScriptBytes = 1024 * 1024;
// An await waits at most this long: every request has ended by then (HttpLimits).
inline constexpr int kMaxAwaitSeconds = 10;

}  // namespace pobbly
