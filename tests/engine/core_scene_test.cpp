// Nodes, touch routing, the back key and the director's scene changes.
#include <gtest/gtest.h>

#include "engine/core/action.h"
#include "engine/core/transition.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::TestWorld;

// Lower z orders come first and equal ones keep the order they were added in: the tags sort to 4
// (z -1), 2 (z 1), then 1 and 3, which share z 2.
TEST(Node, ChildrenDrawByZOrderThenArrival) {
  TestWorld w;
  auto parent = Node::create(w.d());
  auto a = Node::create(w.d()), b = Node::create(w.d()), c = Node::create(w.d()), d = Node::create(w.d());
  parent->addChild(a, 2, 1);
  parent->addChild(b, 1, 2);
  parent->addChild(c, 2, 3);
  parent->addChild(d, -1, 4);
  std::vector<int> tags;
  for (auto& n : parent->children()) tags.push_back(n->tag());
  EXPECT_EQ(tags, (std::vector<int>{4, 2, 1, 3}));
  // No frame runs before the check, so a new z order must show in the list without waiting for
  // one: b goes from 1 to 5 and passes a and c.
  b->setZOrder(5);
  EXPECT_EQ(parent->children().back().get(), b.get());
  EXPECT_EQ(parent->getChildByTag(3), c.get());
  EXPECT_EQ(parent->getChildByTag(99), nullptr);
}

// A side is 70 x 0.9 = 63, and the centred anchor puts 31.5 on each side of the position: x runs
// from 55 - 31.5 = 23.5 to 86.5, and y starts at -555 - 31.5 = -586.5.
TEST(Node, BoundingBoxFollowsAnchorScaleAndPosition) {
  TestWorld w;
  auto tile = Node::create(w.d());
  tile->setContentSize({70, 70});
  tile->setAnchorPoint({0.5f, 0.5f});
  tile->setScale(0.9f);
  tile->setPosition(55, -555);
  Rect box = tile->boundingBox();
  EXPECT_NEAR(box.minX(), 23.5, 1e-3);
  EXPECT_NEAR(box.maxX(), 86.5, 1e-3);
  EXPECT_NEAR(box.minY(), -586.5, 1e-3);
  EXPECT_NEAR(box.size.width, 63, 1e-3);
  tile->setRotation(90);
  EXPECT_NEAR(tile->boundingBox().size.height, 63, 1e-3);
}

TEST(Node, WorldTransformComposesParents) {
  TestWorld w;
  auto board = Node::create(w.d());
  board->setPosition(0, 812);
  auto tile = Node::create(w.d());
  tile->setContentSize({70, 70});
  tile->setAnchorPoint({0.5f, 0.5f});
  tile->setPosition(55, -555);
  board->addChild(tile);
  // The point (35, 35) is the tile's centre and also its anchor, so it lands on the tile's
  // position moved by the board: y is 812 - 555 = 257. The way back must undo exactly that.
  Vec2 centre = tile->convertToWorldSpace({35, 35});
  EXPECT_NEAR(centre.x, 55, 1e-3);
  EXPECT_NEAR(centre.y, 257, 1e-3);
  Vec2 back = tile->convertToNodeSpace({55, 257});
  EXPECT_NEAR(back.x, 35, 1e-3);
}

// Writes its callbacks as "name:event" into the test's log, so one vector shows the order across
// several layers. The log is held by reference and must outlive every callback.
struct Probe : Layer {
  Probe(Director& d, std::vector<std::string>& log, std::string name, bool claim)
      : Layer(d), log(log), name(std::move(name)), claim(claim) {}
  bool onTouchBegan(const Touch&) override {
    log.push_back(name + ":began");
    return claim;
  }
  void onTouchEnded(const Touch&) override { log.push_back(name + ":ended"); }
  void onTouchCancelled(const Touch&) override { log.push_back(name + ":cancelled"); }
  void onBackKey() override { log.push_back(name + ":back"); }
  std::vector<std::string>& log;
  std::string name;
  // Returned from onTouchBegan, it decides whether the end or cancel of that touch comes here too.
  // A test may change it between touches.
  bool claim;
};

TEST(Touch, PriorityOrderSwallowingAndEndsReachOnlyClaimers) {
  TestWorld w;
  std::vector<std::string> log;
  auto scene = Scene::create(w.d());
  auto board = makeNode<Probe>(w.d(), log, "board", true);
  auto menu = makeNode<Probe>(w.d(), log, "menu", false);
  auto other = makeNode<Probe>(w.d(), log, "other", true);
  board->setTouchEnabled(true, 0, false);
  other->setTouchEnabled(true, 0, false);
  // Priority puts menu first although it is added last. Swallowing takes effect only with a claim,
  // so while claim is false the touch goes on to the layers and menu hears no end.
  menu->setTouchEnabled(true, kMenuTouchPriority, true);
  scene->addChild(board);
  scene->addChild(other);
  scene->addChild(menu);
  w.d().runWithScene(scene);
  w.d().touchDown(1, {10, 10});
  w.d().touchUp(1, {400, 800});
  w.frames(1);
  // Equal priorities: the one that joined last first.
  EXPECT_EQ(log, (std::vector<std::string>{"menu:began", "other:began", "board:began", "other:ended",
                                           "board:ended"}));
  log.clear();
  menu->claim = true;  // a claiming, swallowing menu keeps the touch from the layers
  w.d().touchDown(1, {10, 10});
  w.d().touchCancel(1);
  w.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"menu:began", "menu:cancelled"}));
}

// The test's own handle keeps the layer alive after the removal, so the silence must come from
// leaving the scene, not from the layer's destruction.
TEST(Touch, LayerLeavingTheSceneStopsGettingTouchesAndBackKey) {
  TestWorld w;
  std::vector<std::string> log;
  auto scene = Scene::create(w.d());
  auto layer = makeNode<Probe>(w.d(), log, "game", true);
  layer->setTouchEnabled(true);
  layer->setKeypadEnabled(true);
  scene->addChild(layer);
  w.d().runWithScene(scene);
  w.d().backKey();
  w.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"game:back"}));
  scene->removeChild(layer.get(), true);
  w.d().backKey();
  w.d().touchDown(1, {1, 1});
  w.frames(1);
  EXPECT_EQ(log.size(), 1u);
}

TEST(Director, ReplaceWithoutTransitionSwapsOnTheNextFrameAndDestroysTheOldScene) {
  TestWorld w;
  auto first = Scene::create(w.d());
  w.d().runWithScene(first);
  std::weak_ptr<Scene> old = first;
  // With the test's handle gone, the weak pointer tells when the director lets go. The scene must
  // outlast the replaceScene call itself and go in the next frame.
  first.reset();
  w.d().replaceScene(Scene::create(w.d()));
  EXPECT_FALSE(old.expired());
  w.frames(1);
  EXPECT_TRUE(old.expired());
}

TEST(Director, TransitionsHoldInputAndDestroyTheOldSceneWhenTheyEnd) {
  using Factory = std::shared_ptr<Scene> (*)(Director&, float, std::shared_ptr<Scene>);
  for (auto [make, seconds] : {std::pair<Factory, float>{&CrossFadeTransition::create, 0.5f},
                               {&SlideInRightTransition::create, 0.2f},
                               {&TurnOffTilesTransition::create, 0.5f}}) {
    TestWorld w;
    std::vector<std::string> log;
    auto oldScene = Scene::create(w.d());
    w.d().runWithScene(oldScene);
    std::weak_ptr<Scene> old = oldScene;
    oldScene.reset();
    auto next = Scene::create(w.d());
    auto layer = makeNode<Probe>(w.d(), log, "new", true);
    layer->setTouchEnabled(true);
    next->addChild(layer);
    // For 0.5 s this is 30 frames, run below as 1 + 28 + 1: the old scene must still exist after
    // 29 and be gone after 30.
    int frames = framesFor(seconds);
    int newTicks = 0;
    layer->schedule("tick", 0, [&] { ++newTicks; });
    w.d().replaceScene(make(w.d(), seconds, next));
    w.frames(1);
    EXPECT_TRUE(w.d().isTransitioning());
    w.d().touchDown(1, {240, 427});
    w.d().touchUp(1, {240, 427});
    w.frames(frames - 2);
    EXPECT_FALSE(old.expired());
    w.frames(1);
    EXPECT_TRUE(old.expired()) << "destroyed as the transition ends";
    EXPECT_EQ(w.d().runningScene(), next.get());
    EXPECT_TRUE(log.empty()) << "input is held during the transition";
    EXPECT_EQ(newTicks, frames) << "the new scene runs from the transition's first frame";
    w.d().touchDown(1, {240, 427});
    w.frames(1);
    // Just this one event in the log shows that the touch made during the transition was dropped,
    // not kept for later.
    EXPECT_EQ(log, (std::vector<std::string>{"new:began"}));
  }
}

TEST(Director, PauseFreezesTheWorldAndResumeContinues) {
  TestWorld w;
  auto layer = w.runLayer();
  int runs = 0;
  layer->schedule("t", 0, [&] { ++runs; });
  w.frames(3);
  w.d().pause();
  // Even the frame index stands still while paused, so the 100 frames asked for below count for
  // nothing: 3 runs before and 2 after make 5.
  uint64_t frame = w.d().frameIndex();
  w.frames(100);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(w.d().frameIndex(), frame);
  w.d().resume();
  w.frames(2);
  EXPECT_EQ(runs, 5);
}

TEST(Director, EndTakesTheSceneDownAndClosesTheStore) {
  TestWorld w;
  auto layer = w.runLayer();
  std::weak_ptr<Layer> weak = layer;
  layer.reset();
  w.settings->setInt("Jinb", 7);
  w.d().end();
  EXPECT_TRUE(w.d().hasEnded());
  EXPECT_TRUE(weak.expired());
  EXPECT_GE(w.settings->flushCount(), 1);
  w.frames(5);
  EXPECT_EQ(w.d().runningScene(), nullptr);
}

TEST(Director, EndDuringATransitionTakesBothScenesDown) {
  TestWorld w;
  auto first = Scene::create(w.d());
  w.d().runWithScene(first);
  auto next = Scene::create(w.d());
  // This handle stays, so the layer outlives its scene and can be asked whether it still runs. The
  // scenes themselves are followed by weak pointers only.
  auto layer = Layer::create(w.d());
  next->addChild(layer);
  std::weak_ptr<Scene> a = first, b = next;
  w.d().replaceScene(CrossFadeTransition::create(w.d(), 0.5f, next));
  first.reset();
  next.reset();
  w.frames(5);
  ASSERT_TRUE(w.d().isTransitioning());
  w.d().end();
  EXPECT_TRUE(a.expired());
  EXPECT_TRUE(b.expired());
  EXPECT_FALSE(layer->isRunning());
}

TEST(NotificationCenter, PostsReachLivingObserversOnly) {
  TestWorld w;
  auto a = Node::create(w.d());
  auto b = Node::create(w.d());
  int hits = 0;
  w.d().notifications().addObserver(a, "event_come_to_foreground", [&](void*) { ++hits; });
  w.d().notifications().addObserver(b, "event_come_to_foreground", [&](void*) { hits += 10; });
  // Observing does not keep a node alive: with its only handle gone, b's callback is not run. If
  // it were, its 10 would make 11 hits.
  b.reset();
  w.d().notifications().post("event_come_to_foreground");
  EXPECT_EQ(hits, 1);
  w.d().notifications().removeAllObservers(a.get());
  w.d().notifications().post("event_come_to_foreground");
  EXPECT_EQ(hits, 1);
  // Both posts are recorded, even the second, which had no observer left to reach.
  EXPECT_EQ(w.d().notifications().posted().size(), 2u);
}

}  // namespace
}  // namespace pobbly
