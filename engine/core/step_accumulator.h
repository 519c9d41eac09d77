// Real time into fixed steps of 1/60 s, the same for every window backend: each frame adds the
// real time that passed and runs every step that is due, up to a quarter of a second of them
// (kMaxCatchUpSteps), so a display that draws few frames a second (a slow GPU, a phone's full
// pixel ratio) drops frames, not game speed: at 9 frames a second each frame runs 6 or 7 steps
// and the game keeps real time. A backlog beyond the bound (a stall, a breakpoint, a hidden
// browser tab) is dropped rather than run the game fast for a while.
#pragma once

namespace pobbly {

class StepAccumulator {
 public:
  static constexpr int kMaxCatchUpSteps = 15;  // a quarter of a second

  // Starts a frame with the real seconds since the last one.
  void beginFrame(double elapsedSeconds);
  // True when another step is due in this frame; counts it as taken.
  bool takeStep();
  // Ends the frame: what the catch-up could not run is dropped, keeping the part of a step.
  void endFrame();

  // Steps taken in the current frame.
  int stepsThisFrame() const { return steps_; }
  // Real time not yet turned into steps.
  double pending() const { return accumulator_; }

 private:
  double accumulator_ = 0;
  int steps_ = 0;
};

}  // namespace pobbly
