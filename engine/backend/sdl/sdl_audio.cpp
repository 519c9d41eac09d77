#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/backend/desktop/run_time_library.h"
#include "engine/services/log.h"

namespace pobbly {

// The SDL_mixer functions the engine calls, looked up in the library opened at run time. The
// types are those the header declares.
struct MixerApi {
  decltype(&::Mix_Init) init;
  decltype(&::Mix_Quit) quit;
  decltype(&::Mix_OpenAudio) openAudio;
  decltype(&::Mix_CloseAudio) closeAudio;
  decltype(&::Mix_AllocateChannels) allocateChannels;
  decltype(&::Mix_Volume) volume;
  decltype(&::Mix_VolumeMusic) volumeMusic;
  decltype(&::Mix_LoadWAV) loadWav;
  decltype(&::Mix_FreeChunk) freeChunk;
  decltype(&::Mix_PlayChannel) playChannel;
  decltype(&::Mix_Pause) pause;
  decltype(&::Mix_Resume) resume;
  decltype(&::Mix_HaltChannel) haltChannel;
  decltype(&::Mix_LoadMUS) loadMusic;
  decltype(&::Mix_FreeMusic) freeMusic;
  decltype(&::Mix_PlayMusic) playMusic;
  decltype(&::Mix_PauseMusic) pauseMusic;
  decltype(&::Mix_ResumeMusic) resumeMusic;
  decltype(&::Mix_HaltMusic) haltMusic;
};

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

// Opens the library once per process and name and keeps it open (its decoders' libraries are
// not made to be unloaded). Returns null and says why when the library or one of its functions
// is missing.
const MixerApi* openMixer(const std::string& library, std::string& why) {
  return run_time_library::openOnce<MixerApi>(library, why, [&](void* handle, MixerApi& m) -> std::string {
    using run_time_library::lookUp;
    std::string missing;
    lookUp(handle, "Mix_Init", m.init, missing);
    lookUp(handle, "Mix_Quit", m.quit, missing);
    lookUp(handle, "Mix_OpenAudio", m.openAudio, missing);
    lookUp(handle, "Mix_CloseAudio", m.closeAudio, missing);
    lookUp(handle, "Mix_AllocateChannels", m.allocateChannels, missing);
    lookUp(handle, "Mix_Volume", m.volume, missing);
    lookUp(handle, "Mix_VolumeMusic", m.volumeMusic, missing);
    lookUp(handle, "Mix_LoadWAV", m.loadWav, missing);
    lookUp(handle, "Mix_FreeChunk", m.freeChunk, missing);
    lookUp(handle, "Mix_PlayChannel", m.playChannel, missing);
    lookUp(handle, "Mix_Pause", m.pause, missing);
    lookUp(handle, "Mix_Resume", m.resume, missing);
    lookUp(handle, "Mix_HaltChannel", m.haltChannel, missing);
    lookUp(handle, "Mix_LoadMUS", m.loadMusic, missing);
    lookUp(handle, "Mix_FreeMusic", m.freeMusic, missing);
    lookUp(handle, "Mix_PlayMusic", m.playMusic, missing);
    lookUp(handle, "Mix_PauseMusic", m.pauseMusic, missing);
    lookUp(handle, "Mix_ResumeMusic", m.resumeMusic, missing);
    lookUp(handle, "Mix_HaltMusic", m.haltMusic, missing);
    return missing.empty() ? std::string() : library + " has no " + missing;
  });
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::create(std::string assetsRoot, Log& log, std::string mixerLibrary) {
  return std::unique_ptr<SdlAudio>(new SdlAudio(std::move(assetsRoot), log, std::move(mixerLibrary)));
}

std::unique_ptr<AudioEngine> SdlAudio::open(std::string assetsRoot, Log& log) {
  auto audio = create(std::move(assetsRoot), log);
  audio->openDevice();
  return audio;
}

SdlAudio::SdlAudio(std::string assetsRoot, Log& log, std::string mixerLibrary)
    : root_(std::move(assetsRoot)), log_(log), mixerLibrary_(std::move(mixerLibrary)) {}

void SdlAudio::openDevice() {
  if (opened_) return;
  opened_ = true;
  std::string why;
  mix_ = openMixer(mixerLibrary_, why);
  if (!mix_) {
    log_.write("audio: " + why + ", staying silent");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.write(std::string("audio: no audio subsystem, staying silent: ") + SDL_GetError());
    return;
  }
  subsystem_ = true;
  // Decoders are loaded on demand too; this only makes the first mp3 play faster.
  mix_->init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (mix_->openAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSize) != 0) {
    log_.write(std::string("audio: no audio device, staying silent: ") + Mix_GetError());
    return;
  }
  device_ = true;
  mix_->allocateChannels(kMixingChannels);
  mix_->volume(-1, kEffectsVolume);
  mix_->volumeMusic(kMusicVolume);
}

bool SdlAudio::ready() {
  openDevice();
  return device_;
}

SdlAudio::~SdlAudio() {
  if (device_) {
    mix_->haltChannel(-1);
    mix_->haltMusic();
    for (auto& [path, chunk] : effects_)
      if (chunk) mix_->freeChunk(chunk);
    if (music_) mix_->freeMusic(music_);
    mix_->closeAudio();
  }
  if (subsystem_) {
    mix_->quit();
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
  Mix_Chunk* chunk = mix_->loadWav(fullPath(path).c_str());
  if (!chunk) log_.write("audio: cannot load effect " + std::string(path) + ": " + Mix_GetError());
  effects_.emplace(std::string(path), chunk);
  return chunk;
}

void SdlAudio::playEffect(std::string_view path) {
  if (!ready()) return;
  Mix_Chunk* chunk = effect(path);
  if (!chunk) return;
  // -1: the first free channel; when all are busy the effect is dropped.
  mix_->playChannel(-1, chunk, 0);
}

void SdlAudio::pauseAllEffects() {
  if (ready()) mix_->pause(-1);
}

void SdlAudio::resumeAllEffects() {
  if (ready()) mix_->resume(-1);
}

void SdlAudio::stopAllEffects() {
  if (ready()) mix_->haltChannel(-1);
}

void SdlAudio::playBackgroundMusic(std::string_view path, bool loop) {
  if (!ready()) return;
  // One track at a time: the old one stops even when the new one cannot be loaded.
  stopBackgroundMusic();
  music_ = mix_->loadMusic(fullPath(path).c_str());
  if (!music_) {
    log_.write("audio: cannot load music " + std::string(path) + ": " + Mix_GetError());
    return;
  }
  if (mix_->playMusic(music_, loop ? kLoopForever : kPlayOnce) != 0)
    log_.write("audio: cannot play music " + std::string(path) + ": " + Mix_GetError());
}

void SdlAudio::pauseBackgroundMusic() {
  if (ready()) mix_->pauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
  if (ready()) mix_->resumeMusic();
}

void SdlAudio::stopBackgroundMusic() {
  if (!ready()) return;
  mix_->haltMusic();
  if (music_) {
    mix_->freeMusic(music_);
    music_ = nullptr;
  }
}

}  // namespace pobbly
