// Sound effects and one background music track, named by asset path ("music/click.mp3").
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// Test double: records every call in order.
class RecordingAudio : public AudioEngine {
 public:
  struct Call {
    std::string op;    // "playEffect", "pauseAllEffects", ..., "playBackgroundMusic"
    std::string path;  // empty for calls without one
    bool loop = false;
    bool operator==(const Call&) const = default;
  };

  void playEffect(std::string_view path) override { calls.push_back({"playEffect", std::string(path)}); }
  void pauseAllEffects() override { calls.push_back({"pauseAllEffects", {}}); }
  void resumeAllEffects() override { calls.push_back({"resumeAllEffects", {}}); }
  void stopAllEffects() override { calls.push_back({"stopAllEffects", {}}); }
  void playBackgroundMusic(std::string_view path, bool loop) override {
    calls.push_back({"playBackgroundMusic", std::string(path), loop});
  }
  void pauseBackgroundMusic() override { calls.push_back({"pauseBackgroundMusic", {}}); }
  void resumeBackgroundMusic() override { calls.push_back({"resumeBackgroundMusic", {}}); }
  void stopBackgroundMusic() override { calls.push_back({"stopBackgroundMusic", {}}); }

  // The effect paths played so far, in order.
  std::vector<std::string> effects() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.op == "playEffect") out.push_back(c.path);
    return out;
  }

  std::vector<Call> calls;
};

}  // namespace pobbly
