#include "engine/backend/web/web_audio.h"

#include <emscripten.h>

namespace {

// The page's audio side (shell.js's PobblyAudio) does the decoding, caching and mixing; these
// forward to it by name, so a page without sound simply plays nothing.
// clang-format off
EM_JS(void, pobbly_audio_call, (const char* op, const char* file, int flag), {
  const audio = Module["pobblyAudio"];
  if (audio && audio[UTF8ToString(op)]) audio[UTF8ToString(op)](file ? UTF8ToString(file) : "", flag);
});
// clang-format on

}  // namespace

namespace pobbly {

WebAudio::WebAudio(std::string assetsRoot) : root_(std::move(assetsRoot)) {}

std::string WebAudio::file(std::string_view path) const {
  return root_.empty() ? std::string(path) : root_ + "/" + std::string(path);
}

void WebAudio::playEffect(std::string_view path) { pobbly_audio_call("playEffect", file(path).c_str(), 0); }
void WebAudio::pauseAllEffects() { pobbly_audio_call("pauseEffects", nullptr, 0); }
void WebAudio::resumeAllEffects() { pobbly_audio_call("resumeEffects", nullptr, 0); }
void WebAudio::stopAllEffects() { pobbly_audio_call("stopEffects", nullptr, 0); }
void WebAudio::playBackgroundMusic(std::string_view path, bool loop) {
  pobbly_audio_call("playMusic", file(path).c_str(), loop ? 1 : 0);
}
void WebAudio::pauseBackgroundMusic() { pobbly_audio_call("pauseMusic", nullptr, 0); }
void WebAudio::resumeBackgroundMusic() { pobbly_audio_call("resumeMusic", nullptr, 0); }
void WebAudio::stopBackgroundMusic() { pobbly_audio_call("stopMusic", nullptr, 0); }

}  // namespace pobbly
