// Sound through the browser's Web Audio: effects and one music track, read from the preloaded
// pack and decoded by the browser. Browsers start audio only after a user gesture, so the
// page's audio context is resumed on the first touch or key (the page does it; calls before
// then are kept: the music starts once audio runs, effects played before are dropped).
#pragma once

#include <string>

#include "engine/services/audio.h"

namespace pobbly {

class WebAudio : public AudioEngine {
 public:
  explicit WebAudio(std::string assetsRoot);
  void playEffect(std::string_view path) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void playBackgroundMusic(std::string_view path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;

 private:
  std::string file(std::string_view path) const;
  std::string root_;
};

}  // namespace pobbly
