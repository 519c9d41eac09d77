/*
 * Turns script text into a list of checked commands, so that a malformed line is found before
 * anything runs. loadScript() reads the file and passes its text to parseScript(), which cuts it
 * into lines and gives each one that holds a command to parseLine(). Errors inside a line travel
 * as a thrown LineError, which parseScript() catches and turns into a message with file and line
 * number; no exception of that type leaves this code. The words are views into the script text,
 * and what a command keeps is copied out of them.
 */
#include "host/desktop/tools/script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/desktop/window/outside_text.h"

namespace pobbly {

namespace {

using Kind = ScriptCommand::Kind;

// Touches far off the screen still say something; beyond this a float no longer holds them.
constexpr double kMaxCoordinate = 1e6;
// The longest advance whose frames still fit the frame counter.
constexpr int kMaxAdvanceSeconds = std::numeric_limits<int>::max() / 60;

// The carriage return counts as space so that lines ending in CR LF parse like those ending in LF
// alone.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Returns a narrower view of the same characters, so the result lives no longer than the text
// behind it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the first word; the rest keeps its inner spaces.
std::string_view firstWord(std::string_view& s) {
  s = trim(s);
  size_t end = 0;
  while (end < s.size() && !isSpace(s[end])) ++end;
  std::string_view w = s.substr(0, end);
  s = trim(s.substr(end));
  return w;
}

// Runs of spaces count as one separator, so no empty word comes out; a blank text gives an empty
// list.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (!(s = trim(s)).empty()) out.push_back(firstWord(s));
  return out;
}

// The copy is there because strtod needs a terminated string. The whole word has to be used up, so
// "12px" fails, and the finite check turns away "inf", "nan" and overflows such as "1e999".
bool parseNumber(std::string_view w, double& out) {
  std::string s(w);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// Takes the whole word or nothing: "12", but not "12.5", "+12" or a value outside the range of T.
// On a word that is no number or out of range, from_chars leaves out as it was.
template <class T>
bool parseInteger(std::string_view w, T& out) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  return ec == std::errc() && p == w.data() + w.size();
}

struct LineError {
  std::string message;
};

// Expects a trimmed line that is not empty. rest is what follows the command name, with its inner
// spaces, and args is the same text cut into words; each command uses whichever suits it.
ScriptCommand parseLine(std::string_view body, int line) {
  ScriptCommand cmd;
  cmd.line = line;
  std::string_view rest = body;
  std::string name(firstWord(rest));
  std::vector<std::string_view> args = words(rest);
  // Throws, so nothing after a call to fail() runs and the checks below need no return of their
  // own.
  auto fail = [&](const std::string& m) { throw LineError{m}; };
  // Has to run before point(), which reads args[0] and args[1] without looking at their number.
  auto expectArgs = [&](size_t lo, size_t hi, const char* usage) {
    if (args.size() < lo || args.size() > hi) fail(std::string("usage: ") + usage);
  };
  auto point = [&](const char* usage) {
    double x = 0, y = 0;
    // The size is checked while the values are still doubles, before they are narrowed to float
    // below.
    if (!parseNumber(args[0], x) || !parseNumber(args[1], y) || std::fabs(x) > kMaxCoordinate ||
        std::fabs(y) > kMaxCoordinate)
      fail(std::string("'") + printable(args[0]) + " " + printable(args[1]) +
           "' is not a point in design points (usage: " + usage + ")");
    cmd.point = {static_cast<float>(x), static_cast<float>(y)};
  };
  // Without a word at this position, cmd.finger keeps its default of 1.
  auto finger = [&](size_t at) {
    if (args.size() > at && (!parseInteger(args[at], cmd.finger) || cmd.finger < 0))
      fail("the finger must be a whole number 0 or more, not '" + printable(args[at]) + "'");
  };
  // Commands whose one argument is the rest of the line, spaces included (paths).
  auto restOfLine = [&](const char* usage) {
    if (rest.empty()) fail(std::string("usage: ") + usage);
    cmd.text = std::string(rest);
  };

  if (name == "down" || name == "move" || name == "up") {
    cmd.kind = name == "down" ? Kind::Down : name == "move" ? Kind::Move : Kind::Up;
    std::string usage = name + " X Y [FINGER]";
    expectArgs(2, 3, usage.c_str());
    point(usage.c_str());
    finger(2);
  } else if (name == "cancel") {
    cmd.kind = Kind::Cancel;
    expectArgs(0, 1, "cancel [FINGER]");
    finger(0);
  } else if (name == "tap") {
    cmd.kind = Kind::Tap;
    expectArgs(2, 2, "tap X Y");
    point("tap X Y");
  } else if (name == "press") {
    cmd.kind = Kind::Press;
    expectArgs(1, 1, "press IMAGE");
    cmd.text = std::string(args[0]);
  } else if (name == "type") {
    cmd.kind = Kind::Type;
    restOfLine("type TEXT");
  } else if (name == "back") {
    cmd.kind = Kind::Back;
    expectArgs(0, 0, "back");
  } else if (name == "key" || name == "keydown" || name == "keyup") {
    cmd.kind = name == "key" ? Kind::Key : name == "keydown" ? Kind::KeyDown : Kind::KeyUp;
    const std::string usage = name == "key" ? "key NAME..." : name + " NAME";
    // For "key" the upper bound is the argument count itself, so only the lower bound of one name
    // can fail.
    expectArgs(1, name == "key" ? args.size() : 1, usage.c_str());
    for (std::string_view a : args) {
      auto k = keyNamed(a);
      if (!k)
        fail("unknown key '" + printable(a) + "' (left, right, up, down, tab, shift+tab, space, enter, 1 to 9)");
      cmd.keys.push_back(*k);
    }
  } else if (name == "pointer") {
    cmd.kind = Kind::Pointer;
    expectArgs(0, 0, "pointer");
  } else if (name == "advance") {
    cmd.kind = Kind::Frames;
    expectArgs(1, 1, "advance SECONDS");
    double s = 0;
    if (!parseNumber(args[0], s) || s < 0) fail("advance needs seconds 0 or more, not '" + printable(args[0]) + "'");
    // The limit is 2147483647 / 60 = 35791394 with a 32-bit int; times 60 that is 2147483640
    // frames, which still fits. Checking it first keeps the conversion to int below in range.
    if (s > kMaxAdvanceSeconds)
      fail("advance runs at most " + std::to_string(kMaxAdvanceSeconds) + " s at a time, not '" + printable(args[0]) +
           "'");
    double frames = s * 60.0;
    // Rounding in the product can leave a whole count slightly off, hence the tolerance. 0.25 s
    // gives 15 frames and passes; 0.01 s gives 0.6 and is refused.
    if (std::fabs(frames - std::round(frames)) > 1e-6)
      fail(printable(args[0]) + " s is not a whole number of frames of 1/60 s (use frames N)");
    cmd.frames = static_cast<int>(std::lround(frames));
  } else if (name == "frames") {
    cmd.kind = Kind::Frames;
    expectArgs(1, 1, "frames N");
    if (!parseInteger(args[0], cmd.frames) || cmd.frames < 0)
      fail("frames needs a whole number 0 or more, not '" + printable(args[0]) + "'");
  } else if (name == "await") {
    cmd.kind = Kind::Await;
    expectArgs(0, 1, "await [SECONDS]");
    // Doubles as the default when no argument is given. Fractions are allowed: 0.5 becomes 500 ms.
    double s = kMaxAwaitSeconds;
    if (!args.empty() && (!parseNumber(args[0], s) || s < 0 || s > kMaxAwaitSeconds))
      fail("await waits 0 to " + std::to_string(kMaxAwaitSeconds) + " s, not '" + printable(args[0]) + "'");
    cmd.waitMs = static_cast<int>(std::lround(s * 1000));
  } else if (name == "clock") {
    cmd.kind = Kind::Clock;
    expectArgs(1, 1, "clock SECONDS");
    if (!parseInteger(args[0], cmd.seconds) || cmd.seconds < 0)
      fail("clock needs whole Unix seconds, not '" + printable(args[0]) + "'");
  } else if (name == "set") {
    cmd.kind = Kind::Set;
    // Works on a copy of the view; after key and type are split off, r holds the value up to the
    // end of the line. A string value may thus contain spaces or be empty, while "set k int 5 6"
    // fails because "5 6" is not one integer.
    std::string_view r = rest;
    cmd.text = std::string(firstWord(r));
    std::string type(firstWord(r));
    if (cmd.text.empty() || type.empty()) fail("usage: set KEY int|bool|string VALUE");
    if (type == "int") {
      int32_t v = 0;
      if (!parseInteger(r, v)) fail("'" + printable(r) + "' is not a 32-bit integer");
      cmd.value = v;
    } else if (type == "bool") {
      if (r == "true" || r == "1")
        cmd.value = true;
      else if (r == "false" || r == "0")
        cmd.value = false;
      else
        fail("'" + printable(r) + "' is not a bool (true or false)");
    } else if (type == "string") {
      cmd.value = std::string(r);
    } else {
      fail("unknown type '" + printable(type) + "' (int, bool or string)");
    }
  } else if (name == "screenshot") {
    cmd.kind = Kind::Screenshot;
    restOfLine("screenshot PATH");
  } else if (name == "dump") {
    cmd.kind = Kind::Dump;
    restOfLine("dump PATH");
  } else if (name == "quit") {
    cmd.kind = Kind::Quit;
    expectArgs(0, 0, "quit");
  } else {
    fail("unknown command '" + printable(name) + "'");
  }
  return cmd;
}

}  // namespace

// Stops at the first command of another kind: clock, set, tap, set gives 2, and the last set runs
// in its turn after the launch.
size_t Script::preludeLength() const {
  size_t n = 0;
  while (n < commands.size() && (commands[n].kind == Kind::Clock || commands[n].kind == Kind::Set)) ++n;
  return n;
}

// Stops at the first bad line and returns no partial script. An empty text, or one of comments
// alone, gives a script without commands.
std::optional<Script> parseScript(std::string_view text, const std::string& file, std::string& error) {
  Script script;
  script.file = file;
  int line = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // A last line without a newline leaves the text empty, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line;
    std::string_view body = trim(raw);
    // Skipped lines have been counted already, so reported numbers match the file. A '#' further
    // along a line does not start a comment; it belongs to the arguments.
    if (body.empty() || body.front() == '#') continue;
    try {
      script.commands.push_back(parseLine(body, line));
    } catch (const LineError& e) {
      error = printable(file, 200) + ":" + std::to_string(line) + ": " + e.message;
      return std::nullopt;
    }
  }
  return script;
}

std::optional<Script> loadScript(const std::string& path, std::string& error, bool* unreadable) {
  std::string text;
  ReadResult read = readBoundedFile(path, kMaxScriptBytes, text, error);
  // Set on every outcome of the read, so a file refused for another reason, or one that fails to
  // parse later, leaves it false.
  if (unreadable) *unreadable = read == ReadResult::Unreadable;
  if (read != ReadResult::Ok) {
    if (read == ReadResult::Unreadable) error = "cannot read the script " + error;
    return std::nullopt;
  }
  return parseScript(text, path, error);
}

}  // namespace pobbly
