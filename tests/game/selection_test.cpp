// Touches on the board: which tile a touch finds, which touches are refused, the wobble and
// the set-back of a lone tile.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

TEST(Touch, LoneTileWobblesWhileHeldAndIsSetBackUprightOnRelease) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  // The neighbour has another colour, so the touched tile forms a group of one, which is set back
  // and not popped.
  g.setBoard({"01......"});
  const Sprite* before = g.game()->tileAt(0, 0);
  g.fingerDown(SceneDriver::cell(0, 0));
  EXPECT_EQ(g.game()->probe().groupSize, 1);
  EXPECT_EQ(g.game()->probe().touchActive, 1);
  g.advance(0.05);
  EXPECT_NE(g.game()->tileAt(0, 0)->rotation(), 0.0f) << "the touched tile wobbles";
  g.fingerUp(SceneDriver::cell(0, 0));
  const Sprite* after = g.game()->tileAt(0, 0);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "set back in a new sprite";
  EXPECT_EQ(after->rotation(), 0.0f);
  EXPECT_EQ(after->numberOfRunningActions(), 0);
  // The replacement sprite must carry the same code, or the cell would change colour under a
  // harmless touch.
  EXPECT_EQ(after->tag(), 0);
  EXPECT_EQ(g.game()->probe().touchActive, 0);
  EXPECT_EQ(g.game()->probe().pendingScore, 0);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"01......"}));
}

TEST(Touch, OverlapGoesToTheLowerColumnThenTheLowerRow) {
  // Neighbouring 63-point tiles on a 53-point pitch overlap by 10 points.
  struct Case {
    Vec2 at;
    int c, r;
  };
  // A point in an overlap goes to the lower cell: (80, 257) to column 0 and (55, 283) to row 0.
  // Ten points further right or seven further up, only the neighbour is hit. The last case tries
  // both directions at once.
  for (Case k : {Case{{80, 257}, 0, 0}, Case{{90, 257}, 1, 0}, Case{{55, 283}, 0, 0}, Case{{55, 290}, 0, 1},
                 Case{{81, 284}, 0, 0}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    // All four tiles differ, so no group can spread and the single mark shows exactly which tile
    // the touch found.
    g.setBoard({"23......", "01......"});
    g.fingerDown(k.at);
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r)
        EXPECT_EQ(g.game()->probe().marks[cellIndex(c, r)], (c == k.c && r == k.r) ? 1 : 0)
            << k.at.x << "," << k.at.y << " cell " << c << "," << r;
  }
}

TEST(Touch, RefusedInEveryClosedStateAndAcceptedInPlayAndSuperMode) {
  struct Case {
    int32_t state;
    bool taken;
  };
  for (Case k : {Case{Starting, false}, Case{QuitPrompt, false}, Case{Over, false}, Case{ShopOpen, false},
                 Case{Playing, true}, Case{Super, true}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    g.setBoard({"00......"});
    // The state is set after the board is in place, so the state alone decides whether the touch
    // is taken. A taken touch marks the pair, hence the group size of 2.
    g.game()->setGameState(static_cast<GameState>(k.state));
    g.fingerDown(SceneDriver::cell(0, 0));
    EXPECT_EQ(g.game()->probe().touchActive, k.taken ? 1 : 0) << k.state;
    EXPECT_EQ(g.game()->probe().groupSize, k.taken ? 2 : 0) << k.state;
  }
}

TEST(Touch, IgnoredDuringTheCountdownAndTheOpeningMove) {
  SceneDriver g([](SettingsStore& s) { s.setInt(keys::kJiaocheng, 20); });
  g.bootToGame();
  g.advance(2.9);  // the board is moving into place
  Vec2 p = g.game()->board()->position();
  // The two bounds prove that the board is still on its way. At either end of the move the taps
  // below would test something else.
  EXPECT_GT(p.y, 70.0f);
  EXPECT_LT(p.y, 812.0f);
  for (int c = 0; c < kColumns; ++c) g.tap(SceneDriver::cell(c, 0));
  EXPECT_EQ(g.game()->probe().touchActive, 0);
  EXPECT_EQ(g.game()->probe().pendingScore, 0);
}

TEST(Touch, ASecondFingerIsRefusedWhileTheFirstIsDown) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"11......", "00......"});
  // The last argument tells the fingers apart. Finger 1 owns the touch until it lifts.
  g.fingerDown(SceneDriver::cell(0, 0), 1);
  g.fingerDown(SceneDriver::cell(0, 1), 2);
  // The release of the refused finger must neither pop the pair of 1s under it nor trigger the
  // group that finger 1 still holds.
  g.fingerUp(SceneDriver::cell(0, 1), 2);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"11......", "00......"})) << "the second finger pops nothing";
  g.fingerUp(SceneDriver::cell(0, 0), 1);
  // The bottom pair pops and the pair above falls into its place, so one row is left.
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"11......"}));
}

TEST(Touch, CancelledTouchPopsNothingAndLeavesNoTileWobbling) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"000....."});
  g.fingerDown(SceneDriver::cell(1, 0));
  // A short wait lets the wobble start, so that the cancel has running actions and a rotation to
  // undo.
  g.advance(0.05);
  g.cancelTouch();
  NewGameView& v = *g.game();
  EXPECT_EQ(v.probe().touchActive, 0);
  EXPECT_EQ(v.probe().groupSize, 0);
  // All three tiles of the group are checked, not only the touched one, since the whole group was
  // marked.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(v.tileAt(c, 0)->numberOfRunningActions(), 0);
    EXPECT_EQ(v.tileAt(c, 0)->rotation(), 0.0f);
    EXPECT_EQ(v.probe().marks[cellIndex(c, 0)], 0);
  }
  g.tap(SceneDriver::cell(7, 8));  // off every tile: the board takes touches again
  g.tap(SceneDriver::cell(0, 0));
  // The text of an empty board has no rows at all, so a size of zero means that every tile is
  // gone.
  EXPECT_EQ(g.boardText().size(), 0u) << "the group pops on the next tap";
}

TEST(Touch, GroupFollowsMatchingNeighboursAndReleaseAnywherePopsIt) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({
      "0.......",
      "0a1.....",
      "201.....",
  });
  // From (1,0): up into the boxed 0, left to (0,1), up to (0,2); the 2 and the 1s stay out.
  g.fingerDown(SceneDriver::cell(1, 0));
  // The a is code 10, a boxed tile of colour 0, and it matches plain 0 tiles. Without it the group
  // would end at the touched tile, because (0, 0) holds a 2 and (2, 0) a 1.
  EXPECT_EQ(g.game()->probe().groupSize, 4);
  g.fingerUp({470, 20});  // off the board: where the finger lifts does not matter
  // The boxed tile lost its box and fell into the emptied cell below it.
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"..1.....", "201....."}));
  // The codes are already final at the release. The wait is for the sprites, whose position is
  // checked below once the fall is over.
  g.advance(0.2);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"..1.....", "201....."}));
  // The tag is 0 and no longer 10: a boxed tile in a popped group loses its box and stays on the
  // board as a plain one.
  EXPECT_EQ(g.game()->tileAt(1, 0)->tag(), 0);
  EXPECT_EQ(g.game()->tileAt(1, 0)->position(), cellPosition(1, 0));
}

}  // namespace
}  // namespace pobbly

namespace pobbly {
namespace {

TEST(Touch, AFingerHeldAcrossGameOverThePromptOrAPropButtonIsGivenUp) {
  struct Case {
    const char* what;
    std::function<void(SceneDriver&)> meanwhile;
  };
  const Case cases[] = {
      {"game over", [](SceneDriver& g) { g.game()->gameOver(); }},
      {"quit prompt", [](SceneDriver& g) { g.game()->BackButtonCallback(); }},
      {"bomb button", [](SceneDriver& g) { g.game()->BombCallback(); }},
      {"air-strike button", [](SceneDriver& g) { g.game()->AirBombCall(); }},
  };
  for (const Case& k : cases) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    // A pair is held, not a lone tile, so a release that still counted would really pop something.
    // With the progress at 85 it would also change the game state.
    g.setBoard({"1.......", "00......"});
    g.game()->setCounts({.superProgress = 85});  // a pop now would start super mode
    g.fingerDown(SceneDriver::cell(0, 0));
    k.meanwhile(g);
    // The state and the bomb count are read after the interruption and before the release. What
    // the button or the prompt changes by itself is thereby left out, and only the effect of the
    // release is measured.
    int32_t state = g.game()->probe().gameState;
    int32_t bombs = g.stored(keys::kBombCount, 10);
    g.fingerUp(SceneDriver::cell(0, 0));
    NewGameView& v = *g.game();
    EXPECT_EQ(v.probe().gameState, state) << k.what << ": the release changes nothing";
    EXPECT_EQ(v.probe().touchActive, 0) << k.what;
    EXPECT_EQ(g.stored(keys::kBombCount, 10), bombs) << k.what;
    // The whole board is searched because a wobble left running on either tile of the held pair
    // would go on after the touch is given up.
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        if (const Sprite* t = v.tileAt(c, r)) {
          EXPECT_EQ(t->numberOfRunningActions(), 0) << k.what << ": no tile wobbles";
        }
      }
    }
  }
}

}  // namespace
}  // namespace pobbly

namespace pobbly {
namespace {

TEST(Touch, AGroupHeldAcrossTheFreezePopsFrozenOnRelease) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"1.......", "00......"});
  g.fingerDown(SceneDriver::cell(0, 0));
  // The freeze changes the codes under the finger, 0 to 5 and 1 to 6. The group marked at the
  // press must survive this and still pop as a pair.
  g.game()->IceCallback();
  g.fingerUp(SceneDriver::cell(0, 0));
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"6......."})) << "the frozen pair popped; the 1, frozen, fell";
  // The last sound played is the one for popping frozen tiles, so the pop is judged by the codes
  // at the release and not by those at the press.
  EXPECT_EQ(g.effects().back(), "music/bingdongxiaochu.mp3");
}

}  // namespace
}  // namespace pobbly
