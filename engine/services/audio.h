// Sound effects and one background music track, named by asset path ("music/click.mp3").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/services/recent_calls.h"

namespace pobbly {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;
  virtual void playEffect(std::string_view path) = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  virtual void playBackgroundMusic(std::string_view path, bool loop) = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual void stopBackgroundMusic() = 0;
};

// Test double: records the calls in order, the most recent `keep` of them (0 keeps none).
class RecordingAudio : public AudioEngine {
 public:
  struct Call {
    std::string op;    // "playEffect", "pauseAllEffects", ..., "playBackgroundMusic"
    std::string path;  // empty for calls without one
    bool loop = false;
    bool operator==(const Call&) const = default;
  };

  explicit RecordingAudio(size_t keep = kRecordsKept) : keep_(keep) {}

  void playEffect(std::string_view path) override { record("playEffect", path); }
  void pauseAllEffects() override { record("pauseAllEffects"); }
  void resumeAllEffects() override { record("resumeAllEffects"); }
  void stopAllEffects() override { record("stopAllEffects"); }
  void playBackgroundMusic(std::string_view path, bool loop) override { record("playBackgroundMusic", path, loop); }
  void pauseBackgroundMusic() override { record("pauseBackgroundMusic"); }
  void resumeBackgroundMusic() override { record("resumeBackgroundMusic"); }
  void stopBackgroundMusic() override { record("stopBackgroundMusic"); }

  // The effect paths played so far, in order.
  std::vector<std::string> effects() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.op == "playEffect") out.push_back(c.path);
    return out;
  }

  // The calls kept, oldest first; dropped() earlier ones were forgotten.
  std::vector<Call> calls;
  size_t dropped() const { return dropped_; }

 private:
  void record(const char* op, std::string_view path = {}, bool loop = false) {
    if (makeRoomForRecord(calls, keep_, dropped_)) calls.push_back({op, std::string(path), loop});
  }
  size_t keep_;
  size_t dropped_ = 0;
};

}  // namespace pobbly
