// Records the proof of the game scene it belongs to: made with the scene, before the scene
// reads anything, it takes the keys of the start table (start_state.h) as the store holds them
// and from then on writes down the clock's readings and the input events the game scene can
// see, until the game is over.
#pragma once

#include <optional>
#include <string>

#include "engine/core/director.h"
#include "game/proof/game_proof.h"

namespace pobbly {

class ProofRecorder {
 public:
  explicit ProofRecorder(Director& director);
  ~ProofRecorder();
  ProofRecorder(const ProofRecorder&) = delete;
  ProofRecorder& operator=(const ProofRecorder&) = delete;

  // Stops recording at the game over, with the final score the game showed and the device id
  // of the installation that played it; the proof, once.
  std::optional<GameProof> finish(int32_t finalScore, std::string device);
  bool recording() const { return recording_; }
  // From now on only the end is kept: the frame of the game over and the final score, with no
  // clock or input. For a scene that plays a proof again, whose input is the proof's own: a
  // second copy of it would double what playing it holds.
  void keepOnlyTheEnd();
  // The rank server's ticket for this game's start, when its reply comes before the game over.
  void setTicket(std::string ticket) {
    if (recording_) proof_.ticket = std::move(ticket);
  }
  // Runs `read` with the clock's readings left out of the proof: for what the game does only
  // with a rank server (signing a request), which the server's replay, having none, never does.
  template <class Read>
  void unrecorded(Read&& read) {
    const bool was = clockPaused_;
    clockPaused_ = true;
    read();
    clockPaused_ = was;
  }

 private:
  void stop();
  uint64_t frame() const { return director_.frameIndex() - base_; }

  Director& director_;
  uint64_t base_;
  GameProof proof_;
  ClockChangeWriter clock_{proof_.clock};
  std::optional<Director::WatchId> input_, clockWatch_;
  bool recording_ = true;
  bool clockPaused_ = false;
};

}  // namespace pobbly
