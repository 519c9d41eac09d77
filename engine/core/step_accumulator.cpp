/*
 * Banks real time in beginFrame, spends it one step per takeStep call and trims the backlog in
 * endFrame.
 */
#include "engine/core/step_accumulator.h"

#include <cmath>

#include "engine/core/director.h"

namespace pobbly {

void StepAccumulator::beginFrame(double elapsedSeconds) {
  if (elapsedSeconds > 0) accumulator_ += elapsedSeconds;
  steps_ = 0;
}

bool StepAccumulator::takeStep() {
  if (accumulator_ < Director::kFrameSeconds || steps_ >= kMaxCatchUpSteps) return false;
  accumulator_ -= Director::kFrameSeconds;
  ++steps_;
  return true;
}

void StepAccumulator::endFrame() {
  // After a 0.11 s frame and four steps about 0.043 s remain; only 0.01 s is kept.
  if (accumulator_ >= Director::kFrameSeconds) accumulator_ = std::fmod(accumulator_, Director::kFrameSeconds);
}

}  // namespace pobbly
