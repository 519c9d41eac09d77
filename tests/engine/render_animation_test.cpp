// Frame animations on sprites, stepped in whole frames of the world.
#include <gtest/gtest.h>

#include "engine/core/action.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::TempDir;
using test::TestWorld;
using test::writeSolid;

// n cells of 10 x 10 side by side in "strip.png".
Animation stripAnimation(TestWorld& w, const TempDir& dir, int n, float delay) {
  // The strip is on disk before fromRects names it. With n = 3 it is 30 x 10 and the cells start
  // at x 0, 10 and 20.
  writeSolid(dir, "strip.png", 10 * n, 10);
  std::vector<Rect> rects;
  for (int i = 0; i < n; ++i) rects.push_back({{10.0f * i, 0}, {10, 10}});
  return Animation::fromRects(w.d(), "strip.png", rects, delay);
}

// Gives the index of the first frame of a that the sprite shows, or -1 when it shows none of them.
int shownIndex(const Sprite& s, const Animation& a) {
  for (size_t i = 0; i < a.frames.size(); ++i)
    if (s.isFrameDisplayed(a.frames[i].get())) return static_cast<int>(i);
  return -1;
}

// Blinking buttons: two cells every 0.5 s, for ever. Pointers: six frames at 0.1 s.
TEST(Animate, FramesChangeOnWholeFramesAndRepeat) {
  // stepsPerFrame is the delay counted in steps at 60 a second: 0.5 s is 30 steps and 0.1 s is 6.
  // Change the two together, since the expected steps below are built from stepsPerFrame, not from
  // delay.
  struct Case {
    int frames;
    float delay;
    int stepsPerFrame;
  } cases[] = {{2, 0.5f, 30}, {6, 0.1f, 6}};
  for (const auto& c : cases) {
    TempDir dir;
    TestWorld w(dir.str());
    auto layer = w.runLayer();
    Animation anim = stripAnimation(w, dir, c.frames, c.delay);
    ASSERT_EQ(anim.frames.size(), size_t(c.frames));
    auto sprite = Sprite::createWithFrame(w.d(), anim.frames[0]);
    layer->addChild(sprite);
    auto animate = Animate::create(anim);
    EXPECT_EQ(animate->durationFrames(), c.frames * c.stepsPerFrame);
    EXPECT_EQ(animate->name(), "Animate");
    sprite->runAction(RepeatForever::create(animate));

    const int cycle = c.frames * c.stepsPerFrame;
    std::vector<int> changes;  // the steps on which the shown frame changed
    int last = shownIndex(*sprite, anim);
    // Two cycles, 120 or 72 steps, so that the wrap at cycle + 1 falls inside the loop.
    for (int step = 1; step <= 2 * cycle; ++step) {
      w.frames(1);
      int now = shownIndex(*sprite, anim);
      if (now != last) changes.push_back(step);
      last = now;
      if (step == c.stepsPerFrame - 1) {
        EXPECT_EQ(now, 0) << "still the first frame";
      }
      if (step == c.stepsPerFrame) {
        EXPECT_EQ(now, 1) << "the second frame after one delay";
      }
      if (step == cycle) {
        EXPECT_EQ(now, c.frames - 1) << "the last frame at the end";
      }
      // The last frame keeps its full delay, so the wrap shows one step after the cycle ends: at
      // step 61 for two frames and 37 for six.
      if (step == cycle + 1) {
        EXPECT_EQ(now, 0) << "the repeat starts over";
      }
    }
    // One change per delay through the first run, then the wrap to frame 0.
    ASSERT_GE(changes.size(), size_t(c.frames));
    // The assertion above keeps this range inside changes. It holds the c.frames - 1 changes of
    // the first run and then the wrap: 30, 61 for two frames, and 6, 12, 18, 24, 30, 37 for six.
    std::vector<int> firstRun(changes.begin(), changes.begin() + c.frames);
    std::vector<int> want;
    for (int i = 1; i < c.frames; ++i) want.push_back(i * c.stepsPerFrame);
    want.push_back(cycle + 1);
    EXPECT_EQ(firstRun, want) << c.frames << " frames";
  }
}

TEST(Animate, RestoresTheOriginalFrameOnlyWhenAsked) {
  for (bool restore : {false, true}) {
    TempDir dir;
    TestWorld w(dir.str());
    auto layer = w.runLayer();
    writeSolid(dir, "still.png", 10, 10);
    Animation anim = stripAnimation(w, dir, 3, 0.1f);
    anim.restoreOriginalFrame = restore;
    auto sprite = Sprite::create(w.d(), "still.png");
    auto original = sprite->displayFrame();
    layer->addChild(sprite);
    sprite->runAction(Animate::create(anim));
    w.frames(6);
    EXPECT_TRUE(sprite->isFrameDisplayed(anim.frames[1].get()));
    // With the six steps above these make 18, the full length of three frames at six steps each,
    // so the action has ended and is no longer counted.
    w.frames(12);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0);
    EXPECT_EQ(sprite->displayFrame(), restore ? original : anim.frames[2]) << restore;
  }
}

TEST(Animate, FromFilesLeavesOutMissingPictures) {
  TempDir dir;
  TestWorld w(dir.str());
  writeSolid(dir, "a/1.png", 8, 8);
  writeSolid(dir, "a/2.png", 12, 6);
  Animation anim = Animation::fromFiles(w.d(), {"a/1.png", "a/missing.png", "a/2.png"}, 0.1f);
  // The missing path takes no slot, so frame 1 is a/2.png, and the six steps below, one delay of
  // 0.1 s, reach it.
  ASSERT_EQ(anim.frames.size(), 2u);
  EXPECT_EQ(anim.frames[1]->rect, (Rect{{0, 0}, {12, 6}}));
  // A sprite follows the size of each whole-picture frame and shows its path.
  auto layer = w.runLayer();
  auto sprite = Sprite::create(w.d(), "a/1.png");
  layer->addChild(sprite);
  sprite->runAction(Animate::create(anim));
  w.frames(6);
  EXPECT_EQ(sprite->contentSize(), (Size{12, 6}));
  EXPECT_EQ(sprite->shows(), "a/2.png");
}

}  // namespace
}  // namespace pobbly
