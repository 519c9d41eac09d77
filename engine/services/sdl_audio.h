// Sound effects and background music through SDL_mixer, with asset paths relative to one root.
// Without an audio device (no sound card, CI) it stays silent instead of failing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/services/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace pobbly {

class Log;

class SdlAudio : public AudioEngine {
 public:
  // Opens the audio device. The log must outlive the engine; it is not written to while the
  // engine is being destroyed.
  static std::unique_ptr<AudioEngine> open(std::string assetsRoot, Log& log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void playEffect(std::string_view path) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void playBackgroundMusic(std::string_view path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;

  // False when no device could be opened and every call does nothing.
  bool hasDevice() const { return device_; }

 private:
  SdlAudio(std::string assetsRoot, Log& log);
  std::string fullPath(std::string_view path) const;
  Mix_Chunk* effect(std::string_view path);

  std::string root_;
  Log& log_;
  bool subsystem_ = false;  // the SDL audio subsystem was started by us
  bool device_ = false;     // Mix_OpenAudio succeeded
  // Loaded effects by asset path; a path that failed to load is kept as null, so it is
  // reported once and not read from disk again on every play.
  std::map<std::string, Mix_Chunk*, std::less<>> effects_;
  Mix_Music* music_ = nullptr;
};

}  // namespace pobbly
