/*
 * Records a run and plays it back, with the director's frame index as the common time scale.
 * Playback walks each list with a cursor that only moves forward, so the lists must be in frame
 * order.
 */
#include "host/desktop/replay.h"

#include <filesystem>
#include <fstream>

#include "host/desktop/desktop_host.h"

namespace pobbly {

using Kind = Director::InputEvent::Kind;

int64_t RecordingClock::nowSeconds() const {
  uint64_t frame = director_ ? director_->frameIndex() : 0;
  if (frame != frame_) {
    frame_ = frame;
    readings_ = 0;
  }
  int64_t now = inner_->nowSeconds();
  // Only changes are kept: readings of 100, 100 and 101 in frame 5 are logged as {5, 0, 100} and
  // {5, 2, 101}, if 100 was new.
  if (log_.clock.empty() || log_.clock.back().seconds != now) log_.clock.push_back({frame, readings_, now});
  ++readings_;
  return now;
}

int64_t ReplayClock::nowSeconds() const {
  if (changes_.empty()) return 0;
  uint64_t frame = director_ ? director_->frameIndex() : 0;
  if (frame != frame_) {
    frame_ = frame;
    readings_ = 0;
  }
  auto due = [&](const ReplayLog::ClockChange& c) {
    // In that example the third reading of frame 5 is the first to see 101. A change from an
    // earlier frame is due even if fewer readings were taken in it this time.
    return c.frame < frame || (c.frame == frame && c.reading <= readings_);
  };
  while (next_ < changes_.size() && due(changes_[next_])) ++next_;
  ++readings_;
  // The latest change in effect, or the first one's value when none is due yet.
  return changes_[next_ == 0 ? 0 : next_ - 1].seconds;
}

ReplayRecorder::~ReplayRecorder() {
  // The observer holds a pointer to this recorder, so it must not outlive it.
  if (watching_) director_.setInputObserver(nullptr);
}

void ReplayRecorder::begin() {
  log_.settings = director_.settings().values();
  watching_ = true;
  director_.setInputObserver([this](const Director::InputEvent& e) {
    log_.input.push_back({director_.frameIndex(), e});
  });
}

void ReplayRecorder::finish(const std::string& dataDir) {
  log_.frames = director_.frameIndex();
  std::ifstream id(std::filesystem::path(dataDir) / DesktopHost::kDeviceIdFile);
  std::string line;
  // Only the first line counts; without the file deviceId stays empty.
  if (id && std::getline(id, line)) log_.deviceId = line;
}

void RecordingApplication::applicationDidEnterBackground() {
  recorder_.lifecycle(true);
  inner_.applicationDidEnterBackground();
}

void RecordingApplication::applicationWillEnterForeground() {
  recorder_.lifecycle(false);
  inner_.applicationWillEnterForeground();
}

void ReplayPlayer::applyLifecycle(uint64_t frame) {
  while (nextLifecycle_ < log_.lifecycle.size() && log_.lifecycle[nextLifecycle_].frame <= frame)
    lifecycle_(log_.lifecycle[nextLifecycle_++].background);
}

void ReplayPlayer::beforeStep() {
  uint64_t now = director_.frameIndex();
  applyLifecycle(now);
  // An input carries the number of the step that took it, one above the index before that step:
  // with 41 steps run, the events of frame 42 are queued now. Trips carry the last step already
  // run, so they are compared with now itself.
  while (nextInput_ < log_.input.size() && log_.input[nextInput_].frame <= now + 1) {
    const auto& e = log_.input[nextInput_++].event;
    switch (e.kind) {
      case Kind::Down:
        director_.touchDown(e.id, e.p);
        break;
      case Kind::Move:
        director_.touchMove(e.id, e.p);
        break;
      case Kind::Up:
        director_.touchUp(e.id, e.p);
        break;
      case Kind::Cancel:
        director_.touchCancel(e.id);
        break;
      case Kind::Back:
        director_.backKey();
        break;
      case Kind::Text:
        director_.typeText(e.text);
        break;
      case Kind::Compose:
        director_.composeText(e.text);
        break;
      case Kind::Backspace:
        director_.textBackspace();
        break;
      case Kind::Return:
        director_.textReturn();
        break;
      case Kind::ReplaceText:
        director_.replaceText(e.text);
        break;
    }
  }
}

// The largest frame number lets through whatever trips are left.
void ReplayPlayer::afterLastStep() { applyLifecycle(UINT64_MAX); }

}  // namespace pobbly
