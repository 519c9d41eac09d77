// Sound on Android through the platform's own players (net.qerva.pobbly.PobblySound):
// effects through SoundPool, the music track through MediaPlayer, both reading the APK's
// assets in place. Paths are the engine's asset paths ("music/click.mp3") under the pack root.
#pragma once

#include <string>

#include "engine/backend/android/java_platform.h"
#include "engine/services/audio.h"

namespace pobbly {

class JavaAudio : public AudioEngine {
 public:
  static constexpr const char* kJavaClass = "net/qerva/pobbly/PobblySound";

  explicit JavaAudio(std::string assetsRoot) : root_(std::move(assetsRoot)) {}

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
  void plain(android::JavaStatic& method);

  std::string root_;
  android::JavaStatic playEffect_{kJavaClass, "playEffect", "(Ljava/lang/String;)V"};
  android::JavaStatic pauseEffects_{kJavaClass, "pauseEffects", "()V"};
  android::JavaStatic resumeEffects_{kJavaClass, "resumeEffects", "()V"};
  android::JavaStatic stopEffects_{kJavaClass, "stopEffects", "()V"};
  android::JavaStatic playMusic_{kJavaClass, "playMusic", "(Ljava/lang/String;Z)V"};
  android::JavaStatic pauseMusic_{kJavaClass, "pauseMusic", "()V"};
  android::JavaStatic resumeMusic_{kJavaClass, "resumeMusic", "()V"};
  android::JavaStatic stopMusic_{kJavaClass, "stopMusic", "()V"};
};

}  // namespace pobbly
