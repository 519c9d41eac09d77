/*
 * Plays a parsed script against the director, turning commands into touches, key presses, clock
 * and settings changes, pictures and dumps. The leading commands go through applyPrelude and run
 * starts at the index after them, so their effects are missing unless applyPrelude is called
 * first. Frames and screenshots go through the caller's hooks.
 */
#include "host/desktop/script_runner.h"

#include <variant>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "host/desktop/settable_clock.h"
#include "host/desktop/state_dump.h"

namespace pobbly {

using Kind = ScriptCommand::Kind;

ScriptRunner::ScriptRunner(const Script& script, Director& director, SettableClock& clock, Hooks hooks)
    : script_(script), director_(director), clock_(clock), hooks_(std::move(hooks)) {}

// Results and messages are dropped, so a failing prelude command does not stop the ones after it.
void ScriptRunner::applyPrelude() {
  std::string unused;
  for (size_t i = 0; i < script_.preludeLength(); ++i) execute(script_.commands[i], unused);
}

int ScriptRunner::run(std::string& error) {
  const auto& cmds = script_.commands;
  // With 5 commands and a prelude of 2, this covers indexes 2 to 4. A quit or an ended director
  // leaves the rest unrun and still returns 0.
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
  auto oneFrame = [&] { hooks_.runFrames(1); };
  switch (cmd.kind) {
    case Kind::Down: director_.touchDown(cmd.finger, cmd.point); oneFrame(); break;
    case Kind::Move: director_.touchMove(cmd.finger, cmd.point); oneFrame(); break;
    case Kind::Up: director_.touchUp(cmd.finger, cmd.point); oneFrame(); break;
    case Kind::Cancel: director_.touchCancel(cmd.finger); oneFrame(); break;
    // The touch and the lift get a frame each, so the game steps once with the finger down.
    case Kind::Tap:
      director_.touchDown(1, cmd.point);
      oneFrame();
      director_.touchUp(1, cmd.point);
      oneFrame();
      break;
    case Kind::Press: {
      Scene* scene = director_.currentScene();
      MenuItem* item = scene ? findVisibleItemShowing(*scene, cmd.text) : nullptr;
      if (!item) {
        message = "no menu item on screen shows " + cmd.text;
        return false;
      }
      // Measured once, before the touch: the lift uses the same point even if the item moves
      // during the held frame.
      Vec2 at = worldCentreOf(*item);
      director_.touchDown(1, at);
      oneFrame();
      director_.touchUp(1, at);
      oneFrame();
      break;
    }
    case Kind::Back: director_.backKey(); oneFrame(); break;
    case Kind::Frames: hooks_.runFrames(cmd.frames); break;
    case Kind::Clock: clock_.set(cmd.seconds); break;
    case Kind::Set: {
      SettingsStore& s = director_.settings();
      // get_if gives null for another type, so whatever is neither integer nor boolean must be a
      // string, or std::get throws.
      if (auto* i = std::get_if<int32_t>(&cmd.value)) s.setInt(cmd.text, *i);
      else if (auto* b = std::get_if<bool>(&cmd.value)) s.setBool(cmd.text, *b);
      else s.setString(cmd.text, std::get<std::string>(cmd.value));
      s.flush();
      break;
    }
    case Kind::Screenshot:
      if (!hooks_.screenshot(cmd.text)) {
        message = "cannot write the screenshot " + cmd.text;
        return false;
      }
      break;
    case Kind::Dump:
      if (!writeStateDump(director_, cmd.text, &message)) return false;
      break;
    case Kind::Quit: quit_ = true; break;
  }
  return true;
}

}  // namespace pobbly
