// A touch is seen in the frame that handles it: that frame's drawing shows what its input
// started at the pose of the first step, while every action still takes that step in the next
// frame and the node keeps its own pose.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/action.h"
#include "engine/core/layer.h"
#include "engine/render/draw_context.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::RecordingRenderer;
using test::TestWorld;

// A 10 x 10 untextured square.
class Box : public Node {
 public:
  explicit Box(Director& d) : Node(d) {}
  void draw(DrawContext& dc) override { dc.drawQuad(nullptr, {}, {10, 10}, {255, 255, 255, 255}); }
  const char* className() const override { return "Box"; }
};

class TouchLayer : public Layer {
 public:
  explicit TouchLayer(Director& d) : Layer(d) {}
  void onEnter() override {
    Layer::onEnter();
    setTouchEnabled(true, 0, false);
  }
  bool onTouchBegan(const Touch&) override {
    if (onTouch) onTouch();
    return true;
  }
  std::function<void()> onTouch;
};

// The angle of the first drawn quad's bottom edge, in degrees counter-clockwise.
float drawnTurn(Director& d) {
  RecordingRenderer r;
  d.draw(r);
  EXPECT_FALSE(r.draws.empty());
  if (r.draws.empty()) return 0;
  const auto& v = r.draws[0].vertices;
  return std::atan2(v[1].pos.y - v[0].pos.y, v[1].pos.x - v[0].pos.x) * 180 / 3.14159265f;
}

struct Scene1 {
  TestWorld w;
  std::shared_ptr<TouchLayer> layer;
  std::shared_ptr<Box> box;
  Scene1() {
    auto scene = Scene::create(w.d());
    layer = makeNode<TouchLayer>(w.d());
    scene->addChild(layer);
    box = makeNode<Box>(w.d());
    box->setPosition({100, 100});
    layer->addChild(box);
    w.d().runWithScene(scene);
    w.frames(1);
  }
};

TEST(InputShownAtOnce, TheFrameThatTakesATouchDrawsTheFirstStepOfWhatItStarted) {
  Scene1 s;
  // 6 frames of -60 degrees (clockwise): 10 degrees a frame.
  s.layer->onTouch = [&] { s.box->runAction(RepeatForever::create(RotateBy::create(0.1f, 60))); };
  s.w.d().touchDown(1, {5, 5});
  s.w.frames(1);
  EXPECT_NEAR(drawnTurn(s.w.d()), -10, 0.01) << "drawn at its first step's pose";
  EXPECT_FLOAT_EQ(s.box->rotation(), 0) << "the node itself has not turned yet";
  s.w.frames(1);
  EXPECT_FLOAT_EQ(s.box->rotation(), 10) << "the first step is taken in the next frame, as always";
  EXPECT_NEAR(drawnTurn(s.w.d()), -10, 0.01);
  s.w.frames(5);
  EXPECT_FLOAT_EQ(s.box->rotation(), 60) << "and the action ends in its own frame";
}

TEST(InputShownAtOnce, OnlyPosesOfInputAreShownAheadAndNothingRunsForTheDrawing) {
  Scene1 s;
  int called = 0;
  // A callback first: showing it ahead would run it.
  s.layer->onTouch = [&] {
    s.box->runAction(Sequence::create({CallFunc::create([&] { ++called; }, "count"), RotateBy::create(0.1f, 60)}));
  };
  s.w.d().touchDown(1, {5, 5});
  s.w.frames(1);
  EXPECT_NEAR(drawnTurn(s.w.d()), 0, 0.01);
  EXPECT_EQ(called, 0);
  s.w.frames(1);
  EXPECT_EQ(called, 1);

  // An action a timer starts keeps to the usual rule: seen once it has stepped.
  Scene1 t;
  t.layer->schedule("turn", 0, [&] {
    t.layer->unschedule("turn");
    t.box->runAction(RotateBy::create(0.1f, 60));
  });
  t.w.frames(1);
  EXPECT_NEAR(drawnTurn(t.w.d()), 0, 0.01);
  t.w.frames(1);
  EXPECT_NEAR(drawnTurn(t.w.d()), -10, 0.01);
}

}  // namespace
}  // namespace pobbly
