/*
 * Records a run by frame number and plays it back. RecordingClock and ReplayRecorder fill a
 * ReplayLog while the director runs; ReplayClock and ReplayPlayer later give the same readings and
 * events back. beforeStep has to be called ahead of each step, and afterLastStep once the steps
 * are over.
 */
#include "host/desktop/tools/replay.h"

#include <filesystem>
#include <fstream>

#include "host/desktop/window/desktop_host.h"

namespace pobbly {

int64_t RecordingClock::nowSeconds() const {
  int64_t now = inner_->nowSeconds();
  changes_.note(director_ ? director_->frameIndex() : 0, now);
  return now;
}

int64_t ReplayClock::nowSeconds() const { return changes_.read(director_ ? director_->frameIndex() : 0); }

ReplayRecorder::~ReplayRecorder() {
  // The watcher holds a pointer to this recorder, so it must not outlive it.
  if (watching_) director_.unwatchInput(*watching_);
}

void ReplayRecorder::begin() {
  log_.settings = director_.settings().values();
  watching_ = director_.watchInput([this](const Director::InputEvent& e) {
    log_.input.push_back({director_.frameIndex(), e});
  });
}

void ReplayRecorder::finish(const std::string& dataDir) {
  log_.frames = director_.frameIndex();
  std::ifstream id(std::filesystem::path(dataDir) / DesktopHost::kDeviceIdFile);
  std::string line;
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
  // Input carries the number of the step that took it, one more than the index before that step:
  // with now at 10, events of frame 11 are queued.
  while (nextInput_ < log_.input.size() && log_.input[nextInput_].frame <= now + 1) {
    director_.queueInput(log_.input[nextInput_++].event);
  }
}

void ReplayPlayer::afterLastStep() { applyLifecycle(UINT64_MAX); }

}  // namespace pobbly
