// Timing and order of scheduled callbacks and actions at the fixed 1/60 s step.
#include <gtest/gtest.h>

#include "engine/core/action.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::TestWorld;

// A duration of nothing lasts no frame; a period (a timer's interval, a transition, the
// periodic pictures) lasts at least one, however short it is asked to be.
TEST(FramesFor, DurationsRoundToWholeFramesAndPeriodsLastAtLeastOne) {
  struct Case {
    double seconds;
    int frames, period;
  };
  // At 60 frames a second 0.004 s is 0.24 of a frame and rounds to 0, while 0.01 s is 0.6 and
  // rounds up to 1. A negative duration counts as 0, and the period differs from the duration only
  // where that would be 0.
  for (const Case& k : {Case{0, 0, 1}, Case{-2, 0, 1}, Case{0.004, 0, 1}, Case{0.01, 1, 1}, Case{0.5, 30, 30},
                        Case{86400, 5184000, 5184000}}) {
    EXPECT_EQ(framesFor(k.seconds), k.frames) << k.seconds;
    EXPECT_EQ(periodFramesFor(k.seconds), k.period) << k.seconds;
  }
}

TEST(Scheduler, IntervalTimerFiresOnItsFrameNotOneEarlyOrLate) {
  struct Case {
    float seconds;
    int frames;
  };
  // The seconds are floats, and 0.1f is slightly more than 0.1, so the count has to be rounded to
  // the nearest frame: rounding up would give 7 frames and not 6. An interval of 0 fires on each
  // frame.
  for (Case c : {Case{4.0f, 240}, Case{3.5f, 210}, Case{3.0f, 180}, Case{0.1f, 6}, Case{0.0f, 1}}) {
    TestWorld w;
    auto layer = w.runLayer();
    std::vector<uint64_t> fired;
    layer->schedule("UpMove", c.seconds, [&] { fired.push_back(w.d().frameIndex()); });
    uint64_t start = w.d().frameIndex();
    // Three intervals must give exactly three calls, so a timer that drifts early and squeezes in
    // a fourth fails as well as a late one.
    w.frames(c.frames * 3);
    ASSERT_EQ(fired.size(), 3u) << c.seconds;
    EXPECT_EQ(fired[0], start + c.frames) << c.seconds;
    EXPECT_EQ(fired[1], start + 2 * c.frames) << c.seconds;
  }
}

TEST(Scheduler, CallbackScheduledDuringAFrameFirstRunsOnTheNextFrame) {
  TestWorld w;
  auto layer = w.runLayer();
  std::vector<uint64_t> fired;
  layer->schedule("outer", 0, [&] {
    // The lambda still uses its captures after this call, so the scheduler has to keep a running
    // callback alive even when its own entry is removed.
    layer->unschedule("outer");
    layer->schedule("inner", 0, [&] { fired.push_back(w.d().frameIndex()); });
  });
  w.frames(1);
  uint64_t scheduledAt = w.d().frameIndex();
  EXPECT_TRUE(fired.empty());
  w.frames(2);
  ASSERT_EQ(fired.size(), 2u);
  // Had the inner timer run in the frame that scheduled it, the list would not have been empty
  // above. Its first run belongs to the following frame, and with an interval of 0 it runs again
  // in the one after.
  EXPECT_EQ(fired[0], scheduledAt + 1);
}

TEST(Scheduler, ReschedulingAKeyChangesItsIntervalAndNeverMakesASecondTimer) {
  TestWorld w;
  auto layer = w.runLayer();
  int runs = 0;
  layer->schedule("tick", 0, [&] { ++runs; });
  layer->schedule("tick", 0, [&] { ++runs; });
  w.frames(10);
  // Two timers under the one key would have counted 20 here.
  EXPECT_EQ(runs, 10);
  layer->schedule("tick", 0.5f, [&] { ++runs; });
  w.frames(60);
  // The new interval is 30 frames, so 60 frames add 2 runs to the 10. A timer left over from the
  // old interval would have added 60.
  EXPECT_EQ(runs, 12);
}

TEST(Scheduler, SelfUnscheduleAndRescheduleRestartsTheInterval) {
  // The row-rise timer's pattern: unschedule itself, then schedule again at a new interval.
  TestWorld w;
  auto layer = w.runLayer();
  std::vector<uint64_t> fired;
  // The function hands itself to the scheduler through a reference to this variable, so the
  // variable must outlive the frames run below.
  std::function<void()> upMove = [&] {
    fired.push_back(w.d().frameIndex());
    layer->unschedule("UpMove");
    layer->schedule("UpMove", 3.5f, upMove);
  };
  layer->schedule("UpMove", 0, upMove);  // on the next frame
  // The calls fall on frames 1, 211 and 421, the last of the frames run here. The new interval
  // counts from the frame that reschedules, with no frame lost or gained.
  w.frames(1 + 210 * 2);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[1] - fired[0], 210u);
  EXPECT_EQ(fired[2] - fired[1], 210u);
}

TEST(Scheduler, PausedNodeKeepsItsProgressAndResumesWhereItStopped) {
  TestWorld w;
  auto layer = w.runLayer();
  int runs = 0;
  layer->schedule("t", 1.0f, [&] { ++runs; });
  // The interval is 60 frames. 50 pass before the pause, the 500 paused ones count for nothing,
  // and the 9 after it make 59, so only the one after those fires.
  w.frames(50);
  layer->pauseSchedulerAndActions();
  w.frames(500);
  EXPECT_EQ(runs, 0);
  layer->resumeSchedulerAndActions();
  w.frames(9);
  EXPECT_EQ(runs, 0);
  w.frames(1);
  EXPECT_EQ(runs, 1);
}

TEST(Scheduler, NodeOutsideTheRunningSceneDoesNotRunUntilAdded) {
  TestWorld w;
  auto layer = w.runLayer();
  auto loose = Node::create(w.d());
  int runs = 0;
  loose->schedule("t", 0, [&] { ++runs; });
  w.frames(5);
  EXPECT_EQ(runs, 0);
  layer->addChild(loose);
  w.frames(5);
  // Exactly 5 shows that the frames spent outside the scene leave no backlog to catch up on.
  EXPECT_EQ(runs, 5);
}

TEST(Scheduler, NodeRemovedInsideItsOwnCallbackIsSafeAndStops) {
  TestWorld w;
  auto layer = w.runLayer();
  auto child = Node::create(w.d());
  std::weak_ptr<Node> weak = child;
  layer->addChild(child);
  int runs = 0;
  child->schedule("t", 0, [&] {
    ++runs;
    weak.lock()->removeFromParent(true);
  });
  // With this handle gone the tree is what keeps the child alive, so the removal inside the
  // callback gives up the node whose timer is running. The node must last until the callback
  // returns and be freed afterwards.
  child.reset();
  w.frames(5);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(weak.expired());
}

TEST(Scheduler, CallbackHoldingAWeakHandleSeesTheNodeGone) {
  TestWorld w;
  auto layer = w.runLayer();
  auto tile = Node::create(w.d());
  layer->addChild(tile);
  std::weak_ptr<Node> handle = tile;
  // The test's own reference has to go, or the handle would never expire, whatever the layer does.
  tile.reset();
  bool sawNull = false;
  layer->schedule("later", 0.1f, [&] { sawNull = handle.expired(); });
  layer->removeAllChildren(true);  // the tile goes; the layer's own timer stays
  w.frames(6);
  EXPECT_TRUE(sawNull);
}

TEST(Actions, MoveByLandsExactlyOnItsTargetOnItsLastFrame) {
  TestWorld w;
  auto layer = w.runLayer();
  auto board = Node::create(w.d());
  board->setPosition(0, 70);
  layer->addChild(board);
  int done = 0;
  board->runAction(Sequence::create({MoveBy::create(0.5f, {0, 742}), CallFunc::create([&] { ++done; })}));
  // The move takes 30 frames, so after 29 it must still be short of 70 + 742 = 812. The callback
  // takes no frame of its own and runs in the same frame as the move's last step.
  w.frames(29);
  EXPECT_EQ(done, 0);
  EXPECT_LT(board->position().y, 812.0f);
  w.frames(1);
  EXPECT_EQ(done, 1);
  // The comparison is exact, so no rounding error from 30 partial steps may remain in the final
  // position.
  EXPECT_EQ(board->position(), Vec2(0, 812));
  w.frames(30);
  EXPECT_EQ(done, 1) << "a completion must never run twice";
  EXPECT_EQ(board->numberOfRunningActions(), 0);
}

TEST(Actions, SequenceOfTimedStepsAddsUpInWholeFrames) {
  // Fade in 0.2 s, hold 0.3 s, fade out 0.2 s, then the next step: 42 frames each, four in a
  // row take exactly 168 frames (2.8 s).
  TestWorld w;
  auto layer = w.runLayer();
  std::vector<uint64_t> ends;
  std::function<void(int)> picture = [&](int left) {
    auto p = Node::create(w.d());
    layer->addChild(p);
    std::weak_ptr<Node> wp = p;
    // The node is at scale 1 already, so scaling to 1 changes nothing and serves as the hold. The
    // callback takes the node as a weak handle because the node's own action holds the callback,
    // and a strong one would keep the node alive through itself. The count is copied, since the
    // parameter is gone by the time the callback runs.
    p->runAction(Sequence::create(
        {FadeIn::create(0.2f), ScaleTo::create(0.3f, 1.0f), FadeOut::create(0.2f), CallFunc::create([&, wp, left] {
           ends.push_back(w.d().frameIndex());
           if (auto n = wp.lock()) n->removeFromParent(true);
           // The next picture starts inside the last frame of this one and takes its first step in
           // the frame after, which is why the ends fall at 42, 84, 126 and 168 with no gaps.
           if (left > 1) picture(left - 1);
         })}));
  };
  uint64_t start = w.d().frameIndex();
  picture(4);
  w.frames(200);
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends[0], start + 42);
  EXPECT_EQ(ends[3], start + 168);
}

TEST(Actions, WobbleRepeatsForeverAndReturnsUpright) {
  TestWorld w;
  auto layer = w.runLayer();
  auto tile = Node::create(w.d());
  layer->addChild(tile);
  tile->runAction(RepeatForever::create(Sequence::create({RotateBy::create(0.1f, 20), RotateBy::create(0.1f, -20)})));
  w.frames(6);
  EXPECT_FLOAT_EQ(tile->rotation(), 20);
  w.frames(6);
  EXPECT_FLOAT_EQ(tile->rotation(), 0);
  // 120 frames are ten more full swings of 12 frames, so an error carried over from one round to
  // the next would show here.
  w.frames(120);
  EXPECT_FLOAT_EQ(tile->rotation(), 0);
  EXPECT_EQ(tile->numberOfRunningActions(), 1);
}

TEST(Actions, JumpByHopsAndEndsOnTheCell) {
  TestWorld w;
  auto layer = w.runLayer();
  auto tile = Node::create(w.d());
  tile->setPosition(55, -449);
  layer->addChild(tile);
  tile->runAction(JumpBy::create(0.15f, {0, -106}, 70, 1));
  // The end lies 106 below the start, so the final position says nothing of the hop. The height is
  // therefore sampled after each of the 9 frames of 0.15 s.
  float highest = -1e9f;
  for (int i = 0; i < 9; ++i) {
    w.frames(1);
    highest = std::max(highest, tile->position().y);
  }
  EXPECT_EQ(tile->position(), Vec2(55, -555));
  EXPECT_GT(highest, -449.0f) << "the hop rises above its start";
}

TEST(Actions, SpawnEndsWithItsLongestActionAndScaleByMultiplies) {
  TestWorld w;
  auto layer = w.runLayer();
  auto n = Node::create(w.d());
  n->setScale(0.6f);
  layer->addChild(n);
  int done = 0;
  n->runAction(Sequence::create({Spawn::create({MoveTo::create(0.3f, {240, 735}), ScaleBy::create(0.45f, 0.5f)}),
                                 CallFunc::create([&] { ++done; })}));
  // The move ends at frame 18 and the scaling at frame 27. The callback must wait for the longer
  // one, and the scale then is 0.6 times 0.5, which is 0.3.
  w.frames(18);
  EXPECT_EQ(n->position(), Vec2(240, 735));
  EXPECT_EQ(done, 0);
  w.frames(9);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(n->scale(), 0.3f);
}

TEST(Actions, RemovalWithCleanupStopsActionsButPlainRemovalDoesNot) {
  TestWorld w;
  auto layer = w.runLayer();
  auto a = Node::create(w.d());
  auto b = Node::create(w.d());
  layer->addChild(a);
  layer->addChild(b);
  a->runAction(MoveBy::create(1.0f, {100, 0}));
  b->runAction(MoveBy::create(1.0f, {100, 0}));
  layer->removeChild(a.get(), true);
  layer->removeChild(b.get(), false);
  EXPECT_EQ(a->numberOfRunningActions(), 0);
  // A node removed without cleanup keeps its action while it is outside the scene. No frame has
  // passed yet, so after it is added again the move still needs its full 60 frames.
  EXPECT_EQ(b->numberOfRunningActions(), 1);
  layer->addChild(b);
  w.frames(60);
  EXPECT_EQ(b->position(), Vec2(100, 0));
}

// Stopping and looking up a node's actions and timers skips nodes that hold none, so what a
// node holds must stay right through every way an entry ends.
TEST(Actions, WhatANodeHoldsStaysRightThroughEveryWayAnEntryEnds) {
  TestWorld w;
  auto layer = w.runLayer();
  auto n = Node::create(w.d());
  layer->addChild(n);
  // An action whose last step stops every action of its node, itself included.
  n->runAction(Sequence::create({MoveBy::create(0.1f, {1, 0}), CallFunc::create([&] { n->stopAllActions(); })}));
  Action* moving = n->runAction(MoveBy::create(1.0f, {0, 10}));
  EXPECT_EQ(n->numberOfRunningActions(), 2);
  // The sequence reaches its callback on frame 6 and stops both actions while they are being
  // stepped. The seventh frame shows that neither goes on afterwards.
  w.frames(7);
  EXPECT_EQ(n->numberOfRunningActions(), 0);
  // How far the second move got depends on whether it stepped before or after the stop in that
  // frame, so y is read here and not given as a number.
  Vec2 stopped = n->position();
  EXPECT_EQ(stopped.x, 1);
  n->stopAction(moving);  // stopped already: nothing changes
  n->stopAllActions();
  EXPECT_EQ(n->numberOfRunningActions(), 0);
  Action* late = n->runAction(MoveBy::create(0.5f, {5, 0}));
  n->runAction(MoveBy::create(0.5f, {0, 5}));
  n->stopAction(late);
  EXPECT_EQ(n->numberOfRunningActions(), 1);
  w.frames(30);  // the other one ends on its own
  EXPECT_EQ(n->numberOfRunningActions(), 0);
  // The action stopped before its first step adds nothing, so x stays at 1 while y gains the other
  // one's full 5.
  EXPECT_EQ(n->position(), Vec2(1, stopped.y + 5));

  int runs = 0;
  n->schedule("a", 0, [&] { ++runs; });
  n->schedule("b", 0, [&] { n->unschedule("b"); });
  w.frames(2);
  EXPECT_TRUE(n->isScheduled("a"));
  EXPECT_FALSE(n->isScheduled("b"));
  n->unscheduleAll();
  n->unscheduleAll();
  EXPECT_FALSE(n->isScheduled("a"));
  n->schedule("a", 0, [&] { ++runs; });
  w.frames(1);
  // Two runs came before the timers were removed and one after "a" was scheduled anew. A leftover
  // entry would have made it more.
  EXPECT_EQ(runs, 3);

  // A node freed with a running action and a timer: a node made afterwards (maybe at the same
  // address) holds nothing of it, and stopping it leaves the others' entries alone.
  auto other = Node::create(w.d());
  layer->addChild(other);
  other->runAction(MoveBy::create(1.0f, {10, 0}));
  auto gone = Node::create(w.d());
  layer->addChild(gone);
  gone->runAction(MoveBy::create(1.0f, {10, 0}));
  gone->schedule("t", 0, [] {});
  // Without cleanup the node still has its action and timer when its last reference goes, so
  // freeing the node is what must drop them.
  layer->removeChild(gone.get(), false);
  gone.reset();
  auto fresh = Node::create(w.d());
  layer->addChild(fresh);
  EXPECT_EQ(fresh->numberOfRunningActions(), 0);
  EXPECT_FALSE(fresh->isScheduled("t"));
  fresh->stopAllActions();
  fresh->unscheduleAll();
  EXPECT_EQ(other->numberOfRunningActions(), 1);
  w.frames(60);
  EXPECT_EQ(other->position(), Vec2(10, 0));
}

TEST(Actions, PausedNodeActionsStandStill) {
  TestWorld w;
  auto layer = w.runLayer();
  auto n = Node::create(w.d());
  layer->addChild(n);
  n->runAction(MoveBy::create(0.5f, {0, 53}));
  w.frames(15);
  n->pauseSchedulerAndActions();
  Vec2 held = n->position();
  w.frames(100);
  EXPECT_EQ(n->position(), held);
  n->resumeSchedulerAndActions();
  // 15 frames before the pause and 15 after it make up the 30 of the move, so it lands exactly on
  // its target.
  w.frames(15);
  EXPECT_EQ(n->position(), Vec2(0, 53));
}

}  // namespace
}  // namespace pobbly
