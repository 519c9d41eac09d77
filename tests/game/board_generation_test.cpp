// The first board of a game: countdown timing, the rows it fills, the colours, the opening move.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "game/store/keys.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

SceneDriver bootAtGuideStep(int step, int64_t now = 1700000000) {
  SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, step); });
  g.clock().set(now);
  g.bootToGame();
  // The launch counts a fresh installation's guide as complete; the step under test goes back
  // in before the first board is made.
  g.settings().setInt(keys::kJiaocheng, step);
  return g;
}

int filledCells(const NewGameView& v, int c) {
  int n = 0;
  for (int r = 0; r < kRows; ++r) n += v.tileAt(c, r) != nullptr;
  return n;
}

TEST(FirstBoard, StartsExactlyWhenTheCountdownEnds) {
  SceneDriver g = bootAtGuideStep(20);
  g.frames(166);  // the scene's first frame ran as it was started from the menu
  EXPECT_NE(g.findByTag(kTagShade), nullptr);
  EXPECT_EQ(filledCells(*g.game(), 0), 0);
  g.frames(1);
  EXPECT_EQ(g.findByTag(kTagShade), nullptr) << "StartGame removes the countdown shade at 2.8 s";
  EXPECT_EQ(filledCells(*g.game(), 0), 3);
  EXPECT_EQ(g.settings().getInt(keys::kDaojv, 0), 6);
}

TEST(FirstBoard, OrdinaryGamesFillThreeRowsAndTheGuidedGameFive) {
  for (auto [step, rows] : {std::pair{20, 3}, std::pair{10, 3}, std::pair{1, 5}, std::pair{0, 5}}) {
    SceneDriver g = bootAtGuideStep(step);
    g.advance(2.8);
    NewGameView& v = *g.game();
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(v.tileAt(c, r) != nullptr, r < rows) << "step " << step << " cell " << c << "," << r;
      }
    }
  }
}

TEST(FirstBoard, RandomRowsUseFewerColoursAtTheEdgesAndRowTwoIsTheWaitingRow) {
  // Over many seconds of the clock, the random rows hold colours 0-2 at the edges and 0-3
  // inside, never a boxed tile; row 2 is exactly the first waiting row.
  std::set<int> edge, inner;
  int boxedInRowTwo = 0;
  for (int64_t t = 1700000000; t < 1700000040; ++t) {
    SceneDriver g = bootAtGuideStep(20, t);
    std::array<int, kColumns> firstRow{};
    for (int c = 0; c < kColumns; ++c) firstRow[c] = g.game()->waitingTile(c)->tag();
    g.advance(2.8);
    NewGameView& v = *g.game();
    for (int c = 0; c < kColumns; ++c) {
      for (int r : {0, 1}) (c == 0 || c == 7 ? edge : inner).insert(v.tileAt(c, r)->tag());
      EXPECT_EQ(v.tileAt(c, 2)->tag(), firstRow[c]);
      boxedInRowTwo += v.tileAt(c, 2)->tag() >= 10;
    }
  }
  EXPECT_EQ(edge, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(inner, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(boxedInRowTwo, 40) << "a row built at rise count 0 within one second holds one boxed tile";
}

TEST(FirstBoard, TwoGamesInTheSameSecondGetTheSameRandomRows) {
  auto board = [](int64_t now) {
    SceneDriver g = bootAtGuideStep(20, now);
    g.advance(2.8);
    std::vector<int> codes;
    for (int c = 0; c < kColumns; ++c)
      for (int r : {0, 1}) codes.push_back(g.game()->tileAt(c, r)->tag());
    return codes;
  };
  EXPECT_EQ(board(1700000123), board(1700000123));
  EXPECT_NE(board(1700000123), board(1700000124));
}

TEST(FirstBoard, AnyOtherEnterValueStartsOnAnEmptyBoard) {
  SceneDriver g = bootAtGuideStep(20);
  // The launch stores 100; a scene started with another value plays an empty board.
  g.settings().setInt(keys::kEnter, 7);
  g.director().replaceScene(NewGameView::scene(g.director()));
  g.advance(3.5);
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(filledCells(*g.game(), c), 0);
  EXPECT_EQ(g.game()->probe().gameState, Playing);
}

TEST(FirstBoard, OpeningMoveEndsWithTheBoardInPlaceAndPlayStarts) {
  SceneDriver g = bootAtGuideStep(20);
  g.advance(2.8 - 1.0 / 60);  // the scene's first frame ran as it was started from the menu
  NewGameView& v = *g.game();
  EXPECT_EQ(v.board()->position(), kBoardStart);
  g.advance(0.5 - 1.0 / 60);
  EXPECT_EQ(v.probe().gameState, Starting);
  g.frames(1);
  EXPECT_EQ(v.probe().gameState, Playing);
  EXPECT_EQ(v.board()->position(), kBoardInPlay);
  const Sprite* corner = v.tileAt(0, 0);
  ASSERT_NE(corner, nullptr);
  Vec2 onScreen = corner->convertToWorldSpace({35, 35});
  EXPECT_NEAR(onScreen.x, 55, 1e-3);
  EXPECT_NEAR(onScreen.y, 257, 1e-3);
  EXPECT_FLOAT_EQ(corner->scale(), 0.9f);
  EXPECT_EQ(corner->tag(), corner->tag() % 5) << "random rows hold plain tiles";
}

TEST(FirstBoard, WaitingRowSlidesInBelowTheBoard) {
  SceneDriver g = bootAtGuideStep(20);
  NewGameView& v = *g.game();
  ASSERT_NE(v.waitingTile(3), nullptr);
  // From 1000 points to the right, in 0.5 s; one frame of it ran as the scene started.
  EXPECT_NEAR(v.waitingTile(3)->position().x, 53 * 3 + 1055 - 1000.0f / 30, 1e-3);
  EXPECT_EQ(v.waitingTile(3)->position().y, 196);
  g.advance(0.5 - 1.0 / 60);
  for (int i = 0; i < kColumns; ++i) EXPECT_EQ(v.waitingTile(i)->position(), Vec2(53.0f * i + 55, 196));
}

}  // namespace
}  // namespace pobbly
