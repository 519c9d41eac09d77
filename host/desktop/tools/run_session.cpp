/*
 * Builds a run in a fixed order and takes it down in reverse. open() reads the input files, picks
 * a clock, makes the world around it, then puts the replay's settings and the HTTP client in place
 * before the game is constructed. The caller launches what application() returns, with
 * beforeLaunch() just ahead of it, and calls writeOutputs() while the world still stands. The
 * director belongs to world_, and the game, the recorder and the HTTP clients made here all refer
 * to it.
 */
#include "host/desktop/tools/run_session.h"

#include <filesystem>
#include <fstream>
#include <variant>

#include "engine/core/whole_file.h"
#include "engine/services/settings_store.h"
#include "game/app/game_application.h"
#include "host/desktop/window/desktop_host.h"
#include "host/desktop/tools/replay_http.h"
#include "host/desktop/tools/settable_clock.h"
#include "host/desktop/tools/state_dump.h"

namespace pobbly {

// A failed step returns early and lets the half-built session go, so the destructor has to cope
// with members that are still null.
std::unique_ptr<RunSession> RunSession::open(const CommandLine& cl, std::string& error, int& exitCode) {
  std::unique_ptr<RunSession> s(new RunSession());
  s->cl_ = cl;
  // A file that cannot be read is a failure (1); one that reads but is malformed, a bad input (2).
  bool unreadable = false;
  if (!cl.script.empty() && !(s->script_ = loadScript(cl.script, error, &unreadable))) {
    exitCode = unreadable ? kFailed : kMalformed;
    return nullptr;
  }
  if (!cl.replay.empty() && !(s->replay_ = ReplayLog::load(cl.replay, &error, &unreadable))) {
    exitCode = unreadable ? kFailed : kMalformed;
    return nullptr;
  }

  std::unique_ptr<Clock> clock;
  // The clock is handed over to the world, yet it has to follow a director that exists only after
  // the world is made. Plain pointers such as this one bridge that gap without owning anything.
  ReplayClock* replayClock = nullptr;
  // A replay takes precedence over a script or the bot, and settable_ then stays null.
  if (s->replay_) {
    auto c = std::make_unique<ReplayClock>(s->replay_->clock);
    replayClock = c.get();
    clock = std::move(c);
  } else if (s->script_ || cl.autoplay) {
    // A script's first command may fix the clock before the launch; otherwise it starts at
    // the real time.
    int64_t start = SystemClock().nowSeconds();
    // The conditional yields a temporary vector, a copy of the commands or an empty one; binding
    // it to a const reference keeps it alive to the end of this block.
    const auto& cmds = s->script_ ? s->script_->commands : std::vector<ScriptCommand>{};
    if (!cmds.empty() && cmds.front().kind == ScriptCommand::Kind::Clock) start = cmds.front().seconds;
    auto c = std::make_unique<SettableClock>(start);
    s->settable_ = c.get();
    clock = std::move(c);
  }
  if (!clock) clock = std::make_unique<SystemClock>();
  RecordingClock* recordingClock = nullptr;
  if (!cl.record.empty()) {
    s->recording_ = std::make_unique<ReplayLog>();
    // The recording clock wraps whichever clock was chosen above, so this step has to come after
    // that choice.
    auto c = std::make_unique<RecordingClock>(std::move(clock), *s->recording_);
    recordingClock = c.get();
    clock = std::move(c);
  }

  s->world_ = makeDesktopWorld(cl, error, std::move(clock));
  if (!s->world_) {
    exitCode = kFailed;
    return nullptr;
  }
  Director& d = s->director();
  if (s->settable_) s->settable_->follow(d);
  if (replayClock) replayClock->follow(d);
  if (recordingClock) recordingClock->follow(d);

  // The recorded settings and device id are written before the game is constructed, so that its
  // first look at them finds the values of the recorded run.
  if (s->replay_) {
    SettingsStore& store = d.settings();
    for (const auto& [key, value] : s->replay_->settings) {
      if (auto* i = std::get_if<int32_t>(&value))
        store.setInt(key, *i);
      else if (auto* b = std::get_if<bool>(&value))
        store.setBool(key, *b);
      else
        store.setString(key, std::get<std::string>(value));
    }
    store.flush();
    if (!s->replay_->deviceId.empty()) {
      std::ofstream id(std::filesystem::path(s->world_->dataDir) / DesktopHost::kDeviceIdFile);
      id << s->replay_->deviceId << "\n";
    }
  }

  // A replay answers from its file; a recording writes down every reply.
  if (s->replay_)
    d.services().http = std::make_unique<ReplayHttpClient>(s->replay_->http, d);
  else if (s->recording_)
    d.services().http = std::make_unique<HttpReplyRecorder>(std::move(d.services().http), *s->recording_, d);

  s->game_ = std::make_unique<GameApplication>(d);
  if (s->recording_) {
    s->recorder_ = std::make_unique<ReplayRecorder>(d, *s->recording_);
    s->recordingApp_ = std::make_unique<RecordingApplication>(*s->game_, *s->recorder_);
  }
  return s;
}

// Undoes open() backwards: recordingApp_ was given the game and the recorder, and those two were
// given the director that world_ owns.
RunSession::~RunSession() {
  // The recorder watches the director's input: it goes first.
  recordingApp_.reset();
  recorder_.reset();
  game_.reset();
  world_.reset();
}

Application& RunSession::application() {
  if (recordingApp_) return *recordingApp_;
  return *game_;
}

void RunSession::beforeLaunch() {
  if (recorder_) recorder_->begin();
}

// Does nothing without a dump path, and a second call finds lastDump_ set and adds no second hook.
// The hook holds a weak reference, so it stops writing once the session has let the text go.
void RunSession::dumpEveryFrame() {
  if (cl_.dump.empty() || lastDump_) return;
  lastDump_ = std::make_shared<std::string>();
  Director& d = director();
  std::weak_ptr<std::string> keep = lastDump_;
  d.addFrameHook([&d, keep] {
    if (auto text = keep.lock()) *text = stateDumpText(d);
  });
}

bool RunSession::writeOutputs(std::string& error) {
  if (!cl_.dump.empty()) {
    // With no text kept from a frame, the dump is taken from the director as it stands now.
    if (lastDump_ && !lastDump_->empty()) {
      std::string why;
      if (!writeWholeFile(cl_.dump, *lastDump_, why)) {
        error = "cannot write " + why;
        return false;
      }
    } else if (!writeStateDump(director(), cl_.dump, &error)) {
      return false;
    }
  }
  if (recorder_) {
    // finish() comes before save(), so that what it adds to the recording still reaches the file.
    recorder_->finish(world_->dataDir);
    if (!recording_->save(cl_.record, &error)) return false;
  }
  return true;
}

}  // namespace pobbly
