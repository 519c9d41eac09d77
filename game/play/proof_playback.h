// A proof's game played again through the game's own scene, frame by frame, on a world of its
// own: the start the start table allows (start_state.h) in a settings store in memory, the
// proof's clock readings by frame, no host methods and no network. Each step queues the proof's
// input events of the next frame and steps the director once, exactly as the game took them.
// The rank server's checker plays it to its end without drawing (replayProof); a watcher steps
// the same world a few frames at a time, drawn, with sound.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/core/director.h"
#include "engine/services/audio.h"
#include "engine/services/log.h"
#include "game/proof/game_proof.h"

namespace pobbly {

class NewGameView;

class ProofPlayback {
 public:
  // What a watcher sees and hears the game through; the checker gives none (sounds recorded
  // nowhere, the log's debugging lines off).
  struct Outputs {
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<Log> log;
  };

  // The proof is read, not copied: it must outlive the playback. Its start must be one
  // checkStart allows.
  ProofPlayback(const GameProof& proof, const std::string& assetsDir, Outputs outputs = {});
  ~ProofPlayback();
  ProofPlayback(const ProofPlayback&) = delete;
  ProofPlayback& operator=(const ProofPlayback&) = delete;

  Director& director() { return *director_; }
  const GameProof& proof() const { return proof_; }

  // Plays the next frame: the proof's input events of that frame, then one step. Past the
  // proof's end (finished()) the scene runs on with no input. A step the director does not
  // take (paused, ended) queues nothing twice: the events wait for the step that takes them.
  void step();
  // The frames played since the game scene was made, as the proof counts them.
  uint64_t frame() const { return director_->frameIndex() - base_; }
  // The game is over, or the proof's frames are all played.
  bool finished() const { return end_.has_value() || frame() >= proof_.frames; }
  // The game over once it came: its frame and the final score the game showed.
  struct End {
    uint64_t frame;
    int32_t finalScore;
  };
  const std::optional<End>& end() const { return end_; }
  // The proof's input events that the last step queued.
  std::span<const GameProof::Input> lastInput() const;

 private:
  const GameProof& proof_;
  std::unique_ptr<Director> director_;
  NewGameView* view_ = nullptr;
  uint64_t base_ = 0;
  size_t next_ = 0;       // the first input event not yet queued
  size_t lastFirst_ = 0;  // the events the last step queued: [lastFirst_, next_)
  std::optional<End> end_;
};

}  // namespace pobbly
