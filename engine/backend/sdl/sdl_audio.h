// Sound effects and background music through SDL_mixer, with asset paths relative to one root.
// Without an audio device (no sound card, CI) it stays silent instead of failing. SDL_mixer (and
// the synthesizer, tracker and codec libraries it brings) is not linked into the program: the
// engine opens it (dlopen) with the audio device, which the window does once the first frame is
// shown, so the start loads and opens neither; any call before that opens them first.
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
struct MixerApi;  // the SDL_mixer functions, looked up at run time

class SdlAudio : public AudioEngine {
 public:
  // SDL_mixer's library name, opened at run time.
  static constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

  // Makes the engine without opening SDL_mixer or the audio device: openDevice() does, or the
  // first call that plays or controls a sound. `mixerLibrary` names the SDL_mixer to open
  // (tests: one that is not there). The log must outlive the engine; it is not written to while
  // the engine is being destroyed.
  static std::unique_ptr<SdlAudio> create(std::string assetsRoot, Log& log,
                                          std::string mixerLibrary = kMixerLibrary);
  // Makes the engine and opens the device at once.
  static std::unique_ptr<AudioEngine> open(std::string assetsRoot, Log& log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens SDL_mixer and the audio device, once; later calls do nothing.
  void openDevice();

  void playEffect(std::string_view path) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void playBackgroundMusic(std::string_view path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;

  // Whether openDevice has run (by itself or by a call).
  bool opened() const { return opened_; }
  // False when no device could be opened (or none was asked for yet) and every call does nothing.
  bool hasDevice() const { return device_; }

 private:
  SdlAudio(std::string assetsRoot, Log& log, std::string mixerLibrary);
  // Opens the device on the first call that needs it; true when there is one.
  bool ready();
  std::string fullPath(std::string_view path) const;
  Mix_Chunk* effect(std::string_view path);

  std::string root_;
  Log& log_;
  std::string mixerLibrary_;
  const MixerApi* mix_ = nullptr;
  bool opened_ = false;
  bool subsystem_ = false;  // the SDL audio subsystem was started by us
  bool device_ = false;     // Mix_OpenAudio succeeded
  // Loaded effects by asset path; a path that failed to load is kept as null, so it is
  // reported once and not read from disk again on every play.
  std::map<std::string, Mix_Chunk*, std::less<>> effects_;
  Mix_Music* music_ = nullptr;
};

}  // namespace pobbly
