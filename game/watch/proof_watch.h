// Watching a proof's game: the game played again exactly as it was played (ProofPlayback, the
// checker's own path), drawn and heard, with the watcher's controls: pause, a speed of 1, 2, 4
// or 8 steps of the game to each 1/60 s, and a jump to the end. Every speed plays whole steps,
// so the game is the same at any of them. Over the game it draws a mark where each touch of the
// proof lands, a line with the speed (or the pause) and the progress, and at the end the final
// score played again beside the proof's, which is the leaderboard entry's. The player's input
// never reaches it: a host hands the watcher's keys and buttons here, and nothing to the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "game/play/proof_playback.h"
#include "game/proof/game_proof.h"

namespace pobbly {

class AudioEngine;
class Log;
class Node;
class Renderer;
class TextLabel;

class ProofWatch {
 public:
  // The speeds offered, in steps of the game to one step of real time.
  static constexpr int kSpeeds[] = {1, 2, 4, 8};
  // How long a jump to the end may run steps in one step of real time before the frame is
  // drawn, so the window keeps answering while the game runs as fast as it goes.
  static constexpr double kJumpSecondsPerStep = 0.012;

  // The proof's start must be one checkStart allows (readProofToWatch sees to it). The audio
  // is the platform's; the watch leaves the effects out while it jumps to the end.
  ProofWatch(GameProof proof, const std::string& assetsDir, std::unique_ptr<AudioEngine> audio,
             std::unique_ptr<Log> log);
  ~ProofWatch();
  ProofWatch(const ProofWatch&) = delete;
  ProofWatch& operator=(const ProofWatch&) = delete;

  Director& director() { return playback_.director(); }
  const GameProof& proof() const { return proof_; }
  const ProofPlayback& playback() const { return playback_; }

  // One step of real time (1/60 s): `speed` steps of the game; while jumping, as many as
  // kJumpSecondsPerStep allows, up to the end; none while paused or while the director is
  // paused (the window in the background). After the end the game's screen runs on, one step
  // at a time, with no input.
  void realStep();

  void setPaused(bool paused) { paused_ = paused; }
  void togglePause() { paused_ = !paused_; }
  bool paused() const { return paused_; }
  // False, and nothing changed, for a speed not in kSpeeds.
  bool setSpeed(int speed);
  int speed() const { return speed_; }
  // Plays on as fast as it goes to the end of the proof, unpaused, with no sound of effects.
  void jumpToEnd();
  bool jumping() const { return jumping_; }
  // The proof's frames are all played (or its game ended before).
  bool finished() const { return playback_.finished(); }

  // Draws over the game, in design points: the finger marks, the state line and, at the end,
  // the two scores. A host calls it inside the director's drawing (Director::draw's `over`).
  void drawOver(Renderer& renderer);

  // Where a finger of the proof is or was last: a mark fades out after the finger lifts.
  struct Mark {
    int finger;
    Vec2 at;
    bool down;
    int fade;  // steps of real time left to show it after the lift
  };
  const std::vector<Mark>& marks() const { return marks_; }
  static constexpr int kMarkFadeSteps = 24;

  // The watch as a page's controls read it, one JSON object: "frame", "frames", "speed",
  // "paused", "jumping", "finished", "finalScore" (null until the game is over) and
  // "proofScore".
  std::string stateJson() const;

 private:
  class EffectsGate;
  void gameStep();
  void noteTouches();
  void ageMarks();
  void buildLabels();

  GameProof proof_;
  EffectsGate* effects_ = nullptr;  // inside the director's audio
  ProofPlayback playback_;
  bool paused_ = false;
  bool jumping_ = false;
  int speed_ = 1;
  std::vector<Mark> marks_;
  std::shared_ptr<Node> overlay_;
  TextLabel* stateLine_ = nullptr;
  TextLabel* timeLine_ = nullptr;
  TextLabel* endLine_ = nullptr;
  TextLabel* entryLine_ = nullptr;
};

}  // namespace pobbly
