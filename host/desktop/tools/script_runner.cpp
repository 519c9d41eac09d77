/*
 * Carries out a parsed script against the director, one command at a time. applyPrelude() takes
 * the leading clock and set commands and run() begins right after them, so without the first call
 * they are never carried out. Both go through execute(), which queues input on the director and
 * asks the runFrames hook for the frames that handle it; time moves on only through that hook. The
 * first command that fails ends the run.
 */
#include "host/desktop/tools/script_runner.h"

#include <chrono>
#include <variant>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "host/desktop/tools/settable_clock.h"
#include "host/desktop/tools/state_dump.h"

namespace pobbly {

using Kind = ScriptCommand::Kind;

ScriptRunner::ScriptRunner(const Script& script, Director& director, SettableClock& clock, Hooks hooks)
    : script_(script), director_(director), clock_(clock), hooks_(std::move(hooks)) {}

// The message can be dropped because a prelude holds only clock and set commands, and execute()
// returns true for both.
void ScriptRunner::applyPrelude() {
  std::string unused;
  for (size_t i = 0; i < script_.preludeLength(); ++i) execute(script_.commands[i], unused);
}

// Returns 1 with file, line and reason in error when a command fails. Reaching the end, a quit
// command or a director that has ended all give 0; the latter two are looked at before each
// command, so the rest of the script is skipped.
int ScriptRunner::run(std::string& error) {
  const auto& cmds = script_.commands;
  for (size_t i = script_.preludeLength(); i < cmds.size() && !quit_ && !director_.hasEnded(); ++i) {
    std::string message;
    if (!execute(cmds[i], message)) {
      error = script_.file + ":" + std::to_string(cmds[i].line) + ": " + message;
      return 1;
    }
  }
  return 0;
}

bool ScriptRunner::execute(const ScriptCommand& cmd, std::string& message) {
  // An input event is queued and handled by a frame of its own.
  auto input = [&](auto queue) {
    queue();
    hooks_.runFrames(1);
    return true;
  };
  // Down and up get a frame each, so a tap takes two frames. It uses finger 1, the finger that
  // down, move and up also use by default.
  auto tap = [&](Vec2 at) {
    input([&] { director_.touchDown(1, at); });
    return input([&] { director_.touchUp(1, at); });
  };
  switch (cmd.kind) {
    case Kind::Down:
      return input([&] { director_.touchDown(cmd.finger, cmd.point); });
    case Kind::Move:
      return input([&] { director_.touchMove(cmd.finger, cmd.point); });
    case Kind::Up:
      return input([&] { director_.touchUp(cmd.finger, cmd.point); });
    case Kind::Cancel:
      return input([&] { director_.touchCancel(cmd.finger); });
    case Kind::Back:
      return input([&] { director_.backKey(); });
    case Kind::Key:
      // Each key takes two frames, one down and one up, before the next begins: "key left enter"
      // runs four.
      for (Key k : cmd.keys) {
        input([&] { director_.keyDown(k); });
        input([&] { director_.keyUp(k); });
      }
      return true;
    case Kind::KeyDown:
      return input([&] { director_.keyDown(cmd.keys.front()); });
    case Kind::KeyUp:
      return input([&] { director_.keyUp(cmd.keys.front()); });
    case Kind::Pointer:
      return input([&] { director_.pointerMoved(); });
    case Kind::Tap:
      return tap(cmd.point);
    case Kind::Press: {
      Scene* scene = director_.currentScene();
      // The item is looked up when the command runs, so it has to be on screen by then; a script
      // may need to advance past a transition first. Having no current scene counts as not found.
      MenuItem* item = scene ? findVisibleItemShowing(*scene, cmd.text) : nullptr;
      if (!item) {
        message = "no menu item on screen shows " + cmd.text;
        return false;
      }
      return tap(worldCentreOf(*item));
    }
    case Kind::Type:
      // Checked before anything is queued, so a failed type command runs no frame.
      if (!director_.textInputFocus()) {
        message = "no text field has the focus to type into";
        return false;
      }
      return input([&] { director_.typeText(cmd.text); });
    case Kind::Frames:
      hooks_.runFrames(cmd.frames);
      return true;
    case Kind::Await:
      // The replies arrive in wall time while no frame runs; the next frame's pump hands them
      // over, as it would have in a window (a recorded run keeps that frame).
      director_.http().awaitReplies(std::chrono::milliseconds(cmd.waitMs));
      hooks_.runFrames(1);
      return true;
    case Kind::Clock:
      clock_.set(cmd.seconds);
      return true;
    case Kind::Set: {
      SettingsStore& s = director_.settings();
      // The value holds one of three types; with int and bool ruled out it must be a string, so
      // std::get cannot throw here.
      if (auto* i = std::get_if<int32_t>(&cmd.value))
        s.setInt(cmd.text, *i);
      else if (auto* b = std::get_if<bool>(&cmd.value))
        s.setBool(cmd.text, *b);
      else
        s.setString(cmd.text, std::get<std::string>(cmd.value));
      s.flush();
      return true;
    }
    case Kind::Screenshot:
      if (hooks_.screenshot(cmd.text)) return true;
      message = "cannot write the screenshot " + cmd.text;
      return false;
    case Kind::Dump:
      return writeStateDump(director_, cmd.text, &message);
    case Kind::Quit:
      // Only raises the flag; the loop in run() sees it before taking the next command.
      quit_ = true;
      return true;
  }
  return true;
}

}  // namespace pobbly
