/*
 * Forwards each sound request to a static Java method over JNI, fetching the bridge anew for every
 * call; effects and music have separate methods, and an empty path plays nothing.
 */
#include "engine/backend/android/java_audio.h"

namespace pobbly {

// With root "snd", "a.ogg" becomes "snd/a.ogg"; a path starting with '/' or an empty root leaves
// it unchanged.
std::string JavaAudio::file(std::string_view path) const {
  if (root_.empty() || (!path.empty() && path.front() == '/')) return std::string(path);
  return root_ + "/" + std::string(path);
}

void JavaAudio::plain(android::JavaStatic& method) {
  JniHostBridge bridge = android::bridge();
  method.call(bridge, {});
}

void JavaAudio::playEffect(std::string_view path) {
  if (path.empty()) return;
  JniHostBridge bridge = android::bridge();
  playEffect_.call(bridge, {bridge.newString(file(path))});
}

void JavaAudio::pauseAllEffects() { plain(pauseEffects_); }
void JavaAudio::resumeAllEffects() { plain(resumeEffects_); }
void JavaAudio::stopAllEffects() { plain(stopEffects_); }

void JavaAudio::playBackgroundMusic(std::string_view path, bool loop) {
  if (path.empty()) return;
  JniHostBridge bridge = android::bridge();
  // The loop flag crosses as an integer, 1 or 0.
  playMusic_.call(bridge, {bridge.newString(file(path)), int32_t{loop ? 1 : 0}});
}

void JavaAudio::pauseBackgroundMusic() { plain(pauseMusic_); }
void JavaAudio::resumeBackgroundMusic() { plain(resumeMusic_); }
void JavaAudio::stopBackgroundMusic() { plain(stopMusic_); }

}  // namespace pobbly
