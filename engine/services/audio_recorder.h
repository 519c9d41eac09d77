// Records the audio calls, like RecordingAudio, and passes them on to another engine, so that
// a run with real sound can still say which sounds it played.
#pragma once

#include <memory>
#include <string_view>

#include "engine/services/audio.h"

namespace pobbly {

class AudioRecorder : public RecordingAudio {
 public:
  // inner: the engine that makes the sound; null records only. keep: as RecordingAudio's.
  explicit AudioRecorder(std::unique_ptr<AudioEngine> inner, size_t keep = kRecordsKept)
      : RecordingAudio(keep), inner_(std::move(inner)) {}

  void playEffect(std::string_view path) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void playBackgroundMusic(std::string_view path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;

  AudioEngine* inner() const { return inner_.get(); }

 private:
  std::unique_ptr<AudioEngine> inner_;
};

}  // namespace pobbly
