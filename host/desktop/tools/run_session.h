// One run of the desktop program, set up from its command line: the script or the replay it
// reads, the clock the game sees (the system clock, a settable one for scripts and the bot,
// or the replay's readings; recorded with --record), the world, the application the backend
// starts, and the files the run leaves: the --dump state dump and the --record replay.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/desktop/window/command_line.h"
#include "host/desktop/window/desktop_world.h"
#include "host/desktop/tools/replay.h"
#include "host/desktop/tools/script.h"

namespace pobbly {

class Application;
class GameApplication;
class SettableClock;

class RunSession {
 public:
  // Exit codes of the program.
  static constexpr int kFailed = 1;     // something could not be done
  static constexpr int kMalformed = 2;  // a malformed command line, script or replay

  // Reads the script or the replay and builds the world; on failure returns null with error
  // and exitCode set.
  static std::unique_ptr<RunSession> open(const CommandLine& cl, std::string& error, int& exitCode);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  const CommandLine& commandLine() const { return cl_; }
  Director& director() { return *world_->director; }
  DesktopWorld& world() { return *world_; }
  // The clock that scripts and the bot set; null in other runs.
  SettableClock* settableClock() const { return settable_; }
  const std::optional<Script>& script() const { return script_; }
  const std::optional<ReplayLog>& replay() const { return replay_; }

  // What the backend starts: the game, seen by the recorder when recording.
  Application& application();
  // Right before the launch, after the script's prelude or the bot's preparation: the
  // recording starts from the store as it is now.
  void beforeLaunch();
  // Keeps the state dump of the latest frame (a window run, whose backend ends the world as
  // its loop leaves).
  void dumpEveryFrame();
  // After the run, while the world stands: writes the --dump and --record files.
  bool writeOutputs(std::string& error);

 private:
  RunSession() = default;

  CommandLine cl_;
  std::optional<Script> script_;
  std::optional<ReplayLog> replay_;
  std::unique_ptr<ReplayLog> recording_;
  SettableClock* settable_ = nullptr;
  std::unique_ptr<DesktopWorld> world_;
  std::unique_ptr<GameApplication> game_;
  std::unique_ptr<ReplayRecorder> recorder_;
  std::unique_ptr<RecordingApplication> recordingApp_;
  std::shared_ptr<std::string> lastDump_;
};

}  // namespace pobbly
