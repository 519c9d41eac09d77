// Real time into fixed steps: whole steps only, the part of a step carried over, a slow display's
// frames caught up in full up to a quarter of a second, and a longer backlog dropped.
#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/core/step_accumulator.h"

namespace pobbly {
namespace {

constexpr double kStep = Director::kFrameSeconds;

TEST(StepAccumulator, TurnsRealTimeIntoWholeStepsWithCatchUpAndDroppedBacklog) {
  struct Case {
    const char* what;
    std::vector<double> frames;      // real seconds of each frame
    std::vector<int> expectedSteps;  // steps run in each frame
  };
  const Case cases[] = {
      {"one step per 60 Hz frame", {kStep, kStep, kStep}, {1, 1, 1}},
      {"a 120 Hz display steps every other frame", {kStep / 2, kStep / 2, kStep / 2, kStep / 2}, {0, 1, 0, 1}},
      {"a late frame catches up", {2.5 * kStep, 0.6 * kStep}, {2, 1}},
      {"nine frames a second keep real time: 60 steps in the second",
       std::vector<double>(9, 1.0 / 9),
       {6, 7, 7, 6, 7, 7, 6, 7, 7}},
      {"a frame of a quarter of a second runs all 15", {15.5 * kStep, 0.6 * kStep}, {15, 1}},
      {"at most 15 steps, the rest dropped but the part of a step kept", {40.25 * kStep, 0.8 * kStep}, {15, 1}},
      {"a backward or zero clock runs nothing", {-1.0, 0.0, kStep}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    StepAccumulator pacing;
    std::vector<int> got;
    for (double seconds : c.frames) {
      pacing.beginFrame(seconds);
      while (pacing.takeStep()) {
      }
      pacing.endFrame();
      got.push_back(pacing.stepsThisFrame());
      EXPECT_LT(pacing.pending(), kStep + 1e-12) << c.what;
    }
    EXPECT_EQ(got, c.expectedSteps) << c.what;
  }
}

}  // namespace
}  // namespace pobbly
