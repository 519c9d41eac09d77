// Real time into fixed steps of 1/60 s, the same for every window backend: each frame adds the
// real time that passed, runs the steps that are due (at most kMaxCatchUpSteps), and drops a
// backlog larger than that (a stall, a breakpoint, a hidden browser tab) rather than run the
// game fast for a while.
#pragma once

namespace pobbly {

class StepAccumulator {
 public:
  static constexpr int kMaxCatchUpSteps = 4;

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
