// The scroll view: the offset kept in its range, dragging along one axis, the glide after
// release, a drag winning over a button under the finger, the delegate, and the clip that cuts
// the container to the view in the software renderer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/backend/headless/software_renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/scroll_view.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::TempDir;
using test::TestWorld;

struct CountingDelegate : ScrollViewDelegate {
  int scrolled = 0;
  void scrollViewDidScroll(ScrollView*) override { ++scrolled; }
};

// A running scene with a 480 x 600 view at (0, 125) over a 480 x 1425 container, as the help
// box uses it.
struct ScrollWorld {
  TempDir dir;
  TestWorld w;
  std::shared_ptr<Scene> scene;
  std::shared_ptr<ScrollView> view;
  CountingDelegate delegate;

  ScrollWorld(bool bounce = false, ScrollDirection dir_ = ScrollDirection::Vertical) : w(dir.str()) {
    test::writeSolid(dir, "red.png", 100, 100, {255, 0, 0, 255});
    test::writeSolid(dir, "button.png", 100, 50, {0, 0, 255, 255});
    scene = Scene::create(w.d());
    view = ScrollView::create(w.d(), {480, 600});
    view->setPosition(0, 125);
    view->setBounceable(bounce);
    view->setDirection(dir_);
    view->setContentSize({480, 1425});
    view->setDelegate(&delegate);
    scene->addChild(view);
    w.d().runWithScene(scene);
    w.frames(1);
  }
  Director& d() { return w.d(); }
  float y() const { return view->contentOffset().y; }
  void down(Vec2 p) {
    d().touchDown(1, p);
    w.frames(1);
  }
  void move(Vec2 p) {
    d().touchMove(1, p);
    w.frames(1);
  }
  void up(Vec2 p) {
    d().touchUp(1, p);
    w.frames(1);
  }
  // A finger drags from `from` by `by` in `steps` moves, one a frame, and lifts at once.
  void drag(Vec2 from, Vec2 by, int steps) {
    down(from);
    for (int i = 1; i <= steps; ++i) move(from + by * (float(i) / steps));
    up(from + by);
  }
};

TEST(ScrollView, OffsetIsClampedToTheScrollableRange) {
  struct Case {
    Size content;
    Vec2 asked;
    Vec2 kept;
  };
  // View 480 x 600. The range runs from view - content to 0; a container smaller than the view
  // keeps its left and top edges at the view's.
  const Case cases[] = {
      {{480, 1425}, {0, -830}, {0, -825}}, {{480, 1425}, {0, -400}, {0, -400}},
      {{480, 1425}, {0, 30}, {0, 0}},      {{480, 1425}, {-50, -10}, {0, -10}},  // no wider than the view: x stays 0
      {{1000, 600}, {-700, 0}, {-520, 0}}, {{480, 200}, {0, -100}, {0, 400}},    // lower than the view: at its top
  };
  for (const Case& c : cases) {
    ScrollWorld s;
    s.view->setContentSize(c.content);
    s.view->setContentOffset(c.asked);
    EXPECT_EQ(s.view->contentOffset(), c.kept)
        << c.content.width << "x" << c.content.height << " asked " << c.asked.x << "," << c.asked.y;
  }
}

TEST(ScrollView, VerticalDragWithoutBounceStaysInRangeAndTellsTheDelegate) {
  ScrollWorld s;
  s.view->setContentOffset({0, -825});
  int told = s.delegate.scrolled;
  EXPECT_GT(told, 0);

  // Up by 200 points, slowly (no glide): the container follows the finger, only vertically.
  s.down({240, 300});
  for (int i = 1; i <= 20; ++i) s.move({240.0f + 3 * i, 300.0f + 10 * i});
  EXPECT_TRUE(s.view->isDragging());
  EXPECT_FLOAT_EQ(s.view->contentOffset().x, 0);
  EXPECT_FLOAT_EQ(s.y(), -625);
  EXPECT_GT(s.delegate.scrolled, told);
  s.w.frames(10);  // the finger rests, then lifts: no glide
  s.up({300, 500});
  EXPECT_FALSE(s.view->isGliding());
  EXPECT_FLOAT_EQ(s.y(), -625);

  // Far past the bottom end and back past the top: it stops at each end, never beyond.
  s.drag({240, 200}, {0, 2000}, 10);
  s.w.frames(60);
  EXPECT_FLOAT_EQ(s.y(), 0);
  s.drag({240, 700}, {0, -2000}, 10);
  s.w.frames(60);
  EXPECT_FLOAT_EQ(s.y(), -825);
}

TEST(ScrollView, AQuickReleaseGlidesOnAndSlowsToAStop) {
  ScrollWorld s;
  s.view->setContentOffset({0, -825});
  s.drag({240, 200}, {0, 120}, 4);  // 30 points a frame
  float released = s.y();
  ASSERT_TRUE(s.view->isGliding());
  std::vector<float> steps;
  float last = released;
  for (int i = 0; i < 120 && s.view->isGliding(); ++i) {
    s.w.frames(1);
    steps.push_back(s.y() - last);
    last = s.y();
  }
  EXPECT_FALSE(s.view->isGliding()) << "the glide stops within two seconds";
  EXPECT_GT(s.y(), released + 100);  // it went on well past the release point
  EXPECT_LE(s.y(), 0);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1] + 1e-3) << "slows down";
  // A touch stops a glide at once.
  s.drag({240, 200}, {0, 120}, 4);
  ASSERT_TRUE(s.view->isGliding());
  s.down({240, 400});
  float held = s.y();
  s.w.frames(5);
  EXPECT_FALSE(s.view->isGliding());
  EXPECT_FLOAT_EQ(s.y(), held);
}

TEST(ScrollView, ABouncingViewSpringsBackAfterAPullPastTheEnd) {
  ScrollWorld s(/*bounce=*/true);
  s.view->setContentOffset({0, -825});
  s.down({240, 400});
  for (int i = 1; i <= 10; ++i) s.move({240.0f, 400.0f - 10 * i});  // pulls below the end
  float pulled = s.y();
  EXPECT_LT(pulled, -825);
  EXPECT_GT(pulled, -825 - 100) << "past the end it follows the finger at a reduced rate";
  s.up({240, 300});
  s.w.frames(60);
  EXPECT_FLOAT_EQ(s.y(), -825);
  EXPECT_FALSE(s.view->isGliding());
}

TEST(ScrollView, ADragThatStartsOnAButtonScrollsAndPressesNothing) {
  ScrollWorld s;
  int presses = 0;
  auto item = MenuItemImage::create(s.d(), "button.png", "button.png", [&](MenuItem*) { ++presses; });
  ASSERT_NE(item, nullptr);
  item->setPosition(240, 1000);  // container point; on screen at y 125 + (1000 - 825) = 300
  auto menu = Menu::create(s.d(), {item});
  menu->setPosition(0, 0);
  s.view->container()->addChild(menu);
  s.view->setContentOffset({0, -825});
  s.w.frames(1);

  // A tap presses it.
  s.down({240, 300});
  EXPECT_TRUE(item->isSelected());
  s.up({240, 300});
  EXPECT_EQ(presses, 1);

  // A few points of jitter still press it.
  s.down({240, 300});
  s.move({243, 304});
  EXPECT_TRUE(item->isSelected());
  EXPECT_FLOAT_EQ(s.y(), -825);
  s.up({243, 304});
  EXPECT_EQ(presses, 2);

  // Past the threshold the view takes the touch: the button lets go and the content moves,
  // and the release over the button (moved with the content) presses nothing.
  s.down({240, 300});
  s.move({240, 315});
  EXPECT_FALSE(item->isSelected());
  EXPECT_TRUE(s.view->isDragging());
  EXPECT_FLOAT_EQ(s.y(), -810);
  s.up({240, 315});
  EXPECT_EQ(presses, 2);
}

TEST(ScrollView, ButtonsScrolledOutOfTheViewCannotBePressed) {
  ScrollWorld s;
  int presses = 0;
  auto item = MenuItemImage::create(s.d(), "button.png", "button.png", [&](MenuItem*) { ++presses; });
  item->setPosition(240, 100);  // near the container's bottom
  auto menu = Menu::create(s.d(), {item});
  s.view->container()->addChild(menu);
  s.view->setContentOffset({0, -825});  // the bottom is cut away: on screen at y = 125 - 725
  s.w.frames(1);
  Vec2 at = worldCentreOf(*item);
  EXPECT_LT(at.y, 125);
  EXPECT_EQ(findVisibleItemShowing(*s.scene, "button.png"), nullptr);
  EXPECT_NE(findItemShowing(*s.scene, "button.png"), nullptr);
  EXPECT_EQ(menu->itemAt(at), nullptr);
  s.view->setContentOffset({0, 0});  // now inside the view
  EXPECT_NE(findVisibleItemShowing(*s.scene, "button.png"), nullptr);
  s.down(worldCentreOf(*item));
  s.up(worldCentreOf(*item));
  EXPECT_EQ(presses, 1);
}

TEST(ScrollView, TheContainerIsDrawnOnlyInsideTheView) {
  ScrollWorld s;
  // A red picture far larger than the view, in a parent that is moved, so the clip follows the
  // transform the view is drawn with.
  auto red = Sprite::create(s.d(), "red.png");
  ASSERT_NE(red, nullptr);
  red->setScale(20);
  red->setPosition(240, 700);
  s.view->container()->addChild(red);
  auto holder = Node::create(s.d());
  s.view->removeFromParent(false);
  holder->addChild(s.view);
  holder->setPosition(0, -25);  // the view now covers y 100 to 700
  s.scene->addChild(holder);
  s.w.frames(1);

  SoftwareRenderTarget target(480, 854);
  ASSERT_TRUE(target.valid());
  s.d().draw(target.renderer());
  Image frame;
  ASSERT_TRUE(target.renderer().readPixels(frame));
  auto redAt = [&](int x, int designY) {
    int row = 854 - 1 - designY;
    return frame.rgba[(size_t(row) * 480 + x) * 4] == 255;
  };
  EXPECT_TRUE(redAt(10, 101));
  EXPECT_TRUE(redAt(470, 698));
  EXPECT_FALSE(redAt(10, 98));
  EXPECT_FALSE(redAt(240, 702));
  EXPECT_FALSE(redAt(240, 820));

  // Unclipped, the same container covers the screen.
  s.view->setClippingToBounds(false);
  s.d().draw(target.renderer());
  ASSERT_TRUE(target.renderer().readPixels(frame));
  EXPECT_TRUE(redAt(240, 820));
  EXPECT_TRUE(redAt(10, 50));
}

}  // namespace
}  // namespace pobbly
