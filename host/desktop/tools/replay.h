// Replays: a run's input events by frame, its trips to the background and back, the wall
// clock's readings and the settings store it started from, kept in one JSON file, so that a
// headless run can play it back to the same state frame for frame.
//
// What is recorded is what reaches the director: the input events as each step takes them
// (so the SDL window and the headless runs record alike), and every change of the clock's
// value, keyed by the frame and the number of readings taken in that frame before it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/services/clock.h"
#include "engine/services/settings_store.h"
#include "game/proof/game_proof.h"

namespace pobbly {

// The largest replay read, and the longest run it may ask for: 100 hours of play.
inline constexpr size_t kMaxReplayBytes = 64 * 1024 * 1024;
inline constexpr uint64_t kMaxReplayFrames = 100ull * 3600 * 60;

struct ReplayLog {
  struct Input {
    uint64_t frame;  // the step that took the event
    Director::InputEvent event;
  };
  struct Lifecycle {
    uint64_t frame;   // the last step run before it
    bool background;  // true: to the background; false: back to the foreground
  };
  using ClockChange = pobbly::ClockChange;
  struct HttpReply {
    uint64_t frame;    // the step whose HTTP pump delivered it
    uint64_t request;  // the request it answered, counted from 1 in order of sending
    bool succeeded;
    long status;
    std::string body;
    std::string error;
  };

  SettingsStore::Values settings;  // the store as the run launched
  std::string deviceId;            // the host's device identifier, when one was made
  std::vector<ClockChange> clock;
  std::vector<Input> input;
  std::vector<Lifecycle> lifecycle;
  std::vector<HttpReply> http;  // the replies delivered, in order
  uint64_t frames = 0;          // steps run

  // The file's JSON text, and writing it (false, with the reason, when any write fails).
  std::string text() const;
  bool save(const std::string& path, std::string* error) const;
  // Reads a replay of at most kMaxReplayBytes, every number checked; on failure error says
  // "FILE: message" and *unreadable tells a file that cannot be read from a malformed one.
  static std::optional<ReplayLog> load(const std::string& path, std::string* error, bool* unreadable = nullptr);
  static std::optional<ReplayLog> parse(std::string_view text, const std::string& file, std::string* error);
};

// Passes the readings of another clock through and writes each change of value to the log.
class RecordingClock : public Clock {
 public:
  RecordingClock(std::unique_ptr<Clock> inner, ReplayLog& log) : inner_(std::move(inner)), changes_(log.clock) {}
  void follow(const Director& director) { director_ = &director; }
  int64_t nowSeconds() const override;
  Clock& inner() { return *inner_; }

 private:
  std::unique_ptr<Clock> inner_;
  mutable ClockChangeWriter changes_;
  const Director* director_ = nullptr;
};

// Reads back what a RecordingClock wrote, reading by reading.
class ReplayClock : public Clock {
 public:
  explicit ReplayClock(std::vector<ReplayLog::ClockChange> changes) : changes_(std::move(changes)) {}
  void follow(const Director& director) { director_ = &director; }
  int64_t nowSeconds() const override;

 private:
  mutable ClockChangeReader changes_;
  const Director* director_ = nullptr;
};

// Records a run into a log: call begin() right before the launch and finish() at the end.
class ReplayRecorder {
 public:
  ReplayRecorder(Director& director, ReplayLog& log) : director_(director), log_(log) {}
  ~ReplayRecorder();
  // Takes the settings the run starts from and starts watching the input.
  void begin();
  void lifecycle(bool background) { log_.lifecycle.push_back({director_.frameIndex(), background}); }
  // The frame count, and the device identifier if the host made one in dataDir.
  void finish(const std::string& dataDir);

 private:
  Director& director_;
  ReplayLog& log_;
  std::optional<Director::WatchId> watching_;
};

// An application that tells a recorder when the host goes to the background and back.
class RecordingApplication : public Application {
 public:
  RecordingApplication(Application& inner, ReplayRecorder& recorder) : inner_(inner), recorder_(recorder) {}
  bool applicationDidFinishLaunching() override { return inner_.applicationDidFinishLaunching(); }
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void applicationWillTerminate() override { inner_.applicationWillTerminate(); }
  std::vector<std::string> firstScreenPictures() const override { return inner_.firstScreenPictures(); }

 private:
  Application& inner_;
  ReplayRecorder& recorder_;
};

// Plays a log back into a launched world whose store and clock were set up from it.
class ReplayPlayer {
 public:
  using LifecycleFn = std::function<void(bool background)>;
  ReplayPlayer(Director& director, const ReplayLog& log, LifecycleFn lifecycle)
      : director_(director), log_(log), lifecycle_(std::move(lifecycle)) {}

  // Queues what happened before the next step: trips to the background and back, then the
  // input that step took.
  void beforeStep();
  // The trips recorded after the last step.
  void afterLastStep();
  bool finished() const { return director_.frameIndex() >= log_.frames; }

 private:
  void applyLifecycle(uint64_t frame);
  Director& director_;
  const ReplayLog& log_;
  LifecycleFn lifecycle_;
  size_t nextInput_ = 0;
  size_t nextLifecycle_ = 0;
};

}  // namespace pobbly
