#include "engine/services/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/services/log.h"

namespace pobbly {

namespace {
constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkSize = 1024;
constexpr int kMixingChannels = 16;  // effects that may sound at once
// Headroom: effects and music are mixed below full scale, so that a blast and two pops over
// the music stay under it instead of clipping (at full volume that mix clips; at these volumes
// its peak is about -2.4 dBFS, measured by the audio mix test).
constexpr int kEffectsVolume = 56;  // of MIX_MAX_VOLUME (128)
constexpr int kMusicVolume = 40;
constexpr int kLoopForever = -1;
constexpr int kPlayOnce = 0;  // SDL_mixer: 0 loops plays the music once
}  // namespace

std::unique_ptr<AudioEngine> SdlAudio::open(std::string assetsRoot, Log& log) {
  return std::unique_ptr<AudioEngine>(new SdlAudio(std::move(assetsRoot), log));
}

SdlAudio::SdlAudio(std::string assetsRoot, Log& log) : root_(std::move(assetsRoot)), log_(log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.write(std::string("audio: no audio subsystem, staying silent: ") + SDL_GetError());
    return;
  }
  subsystem_ = true;
  // Decoders are loaded on demand too; this only makes the first mp3 play faster.
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSize) != 0) {
    log_.write(std::string("audio: no audio device, staying silent: ") + Mix_GetError());
    return;
  }
  device_ = true;
  Mix_AllocateChannels(kMixingChannels);
  Mix_Volume(-1, kEffectsVolume);
  Mix_VolumeMusic(kMusicVolume);
}

SdlAudio::~SdlAudio() {
  if (device_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, chunk] : effects_)
      if (chunk) Mix_FreeChunk(chunk);
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
  }
  if (subsystem_) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

std::string SdlAudio::fullPath(std::string_view path) const {
  if (root_.empty()) return std::string(path);
  std::string out = root_;
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

Mix_Chunk* SdlAudio::effect(std::string_view path) {
  auto it = effects_.find(path);
  if (it != effects_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(fullPath(path).c_str());
  if (!chunk) log_.write("audio: cannot load effect " + std::string(path) + ": " + Mix_GetError());
  effects_.emplace(std::string(path), chunk);
  return chunk;
}

void SdlAudio::playEffect(std::string_view path) {
  if (!device_) return;
  Mix_Chunk* chunk = effect(path);
  if (!chunk) return;
  // -1: the first free channel; when all are busy the effect is dropped.
  Mix_PlayChannel(-1, chunk, 0);
}

void SdlAudio::pauseAllEffects() {
  if (device_) Mix_Pause(-1);
}

void SdlAudio::resumeAllEffects() {
  if (device_) Mix_Resume(-1);
}

void SdlAudio::stopAllEffects() {
  if (device_) Mix_HaltChannel(-1);
}

void SdlAudio::playBackgroundMusic(std::string_view path, bool loop) {
  if (!device_) return;
  // One track at a time: the old one stops even when the new one cannot be loaded.
  stopBackgroundMusic();
  music_ = Mix_LoadMUS(fullPath(path).c_str());
  if (!music_) {
    log_.write("audio: cannot load music " + std::string(path) + ": " + Mix_GetError());
    return;
  }
  if (Mix_PlayMusic(music_, loop ? kLoopForever : kPlayOnce) != 0)
    log_.write("audio: cannot play music " + std::string(path) + ": " + Mix_GetError());
}

void SdlAudio::pauseBackgroundMusic() {
  if (device_) Mix_PauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
  if (device_) Mix_ResumeMusic();
}

void SdlAudio::stopBackgroundMusic() {
  if (!device_) return;
  Mix_HaltMusic();
  if (music_) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }
}

}  // namespace pobbly
