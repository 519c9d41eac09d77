/*
 * Logs each call through the RecordingAudio base, then forwards the same arguments to the inner
 * engine if there is one. The log comes first and ignores the engine's outcome, so it lists what
 * was asked for.
 */
#include "engine/services/audio_recorder.h"

namespace pobbly {

void AudioRecorder::playEffect(std::string_view path) {
  // The base must be named here: an unqualified call would re-enter this override without end.
  RecordingAudio::playEffect(path);
  if (inner_) inner_->playEffect(path);
}

void AudioRecorder::pauseAllEffects() {
  RecordingAudio::pauseAllEffects();
  if (inner_) inner_->pauseAllEffects();
}

void AudioRecorder::resumeAllEffects() {
  RecordingAudio::resumeAllEffects();
  if (inner_) inner_->resumeAllEffects();
}

void AudioRecorder::stopAllEffects() {
  RecordingAudio::stopAllEffects();
  if (inner_) inner_->stopAllEffects();
}

void AudioRecorder::playBackgroundMusic(std::string_view path, bool loop) {
  RecordingAudio::playBackgroundMusic(path, loop);
  if (inner_) inner_->playBackgroundMusic(path, loop);
}

void AudioRecorder::pauseBackgroundMusic() {
  RecordingAudio::pauseBackgroundMusic();
  if (inner_) inner_->pauseBackgroundMusic();
}

void AudioRecorder::resumeBackgroundMusic() {
  RecordingAudio::resumeBackgroundMusic();
  if (inner_) inner_->resumeBackgroundMusic();
}

void AudioRecorder::stopBackgroundMusic() {
  RecordingAudio::stopBackgroundMusic();
  if (inner_) inner_->stopBackgroundMusic();
}

}  // namespace pobbly
