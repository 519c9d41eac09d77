// The waiting row, the accelerating row-rise timer, the shift of a finished rise, the end of a
// game with its result panel, and play again.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// After startPlaying, the first rise comes this many frames later (4 s after the start of play).
constexpr int kFramesToFirstRise = 240 - 30;

TEST(Rise, TheBoardRisesOneRowAndTheWaitingRowBecomesRowZero) {
  SceneDriver g;
  g.startPlaying();
  g.setBoard({"12......"});
  // The waiting tiles' tags are noted before the rise, since the same tiles have to turn up in row
  // 0 after it.
  std::array<int, kColumns> waiting{};
  for (int c = 0; c < kColumns; ++c) waiting[c] = g.game()->waitingTile(c)->tag();
  g.frames(kFramesToFirstRise - 1);
  EXPECT_EQ(g.game()->probe().riseCount, 0);
  g.frames(1);
  // The count goes up in the frame of the firing, while the move itself still needs its half
  // second.
  EXPECT_EQ(g.game()->probe().riseCount, 1);
  g.advance(0.5);
  NewGameView& v = *g.game();
  // When the rise is over the board node is back at its usual place and the tiles have moved up
  // one cell instead, so tag 1 goes from row 0 to row 1 with its position to match.
  EXPECT_EQ(v.board()->position(), kBoardInPlay);
  EXPECT_EQ(v.tileAt(0, 1)->tag(), 1);
  EXPECT_EQ(v.tileAt(1, 1)->tag(), 2);
  for (int c = 0; c < kColumns; ++c) {
    EXPECT_EQ(v.tileAt(c, 0)->tag(), waiting[c]);
    EXPECT_EQ(v.tileAt(c, 0)->position(), cellPosition(c, 0));
  }
  EXPECT_EQ(v.tileAt(0, 1)->position(), cellPosition(0, 1));
}

TEST(Rise, IntervalsShortenAfterTwentyOneAndSixtyOneRises) {
  struct Case {
    int riseCountBefore;
    std::vector<int> gaps;
  };
  // From a count of 19 the four firings seen are the 20th to the 23rd, and the gap before the 23rd
  // is the first of 210 frames (3.5 s instead of 4 s). From 59 the gap before the 63rd is the
  // first of 180.
  for (Case k : {Case{19, {240, 240, 210}}, Case{59, {210, 210, 180}}}) {
    SceneDriver g;
    g.startPlaying();
    g.game()->setCounts({.riseCount = k.riseCountBefore});
    std::vector<uint64_t> rises;
    int seen = g.game()->probe().riseCount;
    // The fourth firing is due after at most 210 + 240 + 240 + 210 = 900 frames, so the limit of
    // 1010 ends the loop only when the timer has stopped or slowed.
    for (int f = 0; f < kFramesToFirstRise + 800 && rises.size() < 4; ++f) {
      // Emptied each frame, because the rows that keep rising would otherwise reach the top and
      // end the game before the fourth firing.
      g.setBoard({});
      g.frames(1);
      if (g.game()->probe().riseCount != seen) {
        seen = g.game()->probe().riseCount;
        rises.push_back(g.director().frameIndex());
      }
    }
    ASSERT_EQ(rises.size(), 4u);
    for (size_t i = 0; i < k.gaps.size(); ++i)
      EXPECT_EQ(rises[i + 1] - rises[i], static_cast<uint64_t>(k.gaps[i])) << "firing " << k.riseCountBefore + 2 + i;
  }
}

TEST(Rise, FirstWaitingRowsHoldABoxedTileAndTheSixthFiringBringsTheNext) {
  SceneDriver g;
  g.startPlaying();
  auto boxes = [&] {
    int n = 0;
    // A code of 10 or more counts as a boxed tile.
    for (int code : g.game()->probe().waitingRow) n += code >= 10;
    return n;
  };
  EXPECT_EQ(boxes(), 1);
  // Entry i is the row built by firing i + 1, at a rise count of i, so the four zeros belong to
  // counts 1 to 4.
  std::vector<int> perRow;
  for (int firing = 1; firing <= 6; ++firing) {
    g.game()->UpMove();  // each firing builds the next waiting row at the count before it
    g.setBoard({});
    // Longer than the half second of a rise. A firing that came sooner would have to wait for the
    // move, and the rows would no longer match the firings.
    g.advance(0.6);
    perRow.push_back(boxes());
  }
  // Rows built at rise count 0 (two while the game starts, one at the first firing) and at 5.
  EXPECT_EQ(perRow, (std::vector<int>{1, 0, 0, 0, 0, 1}));
}

TEST(Rise, ASelectedGroupKeepsItsMarksOneRowHigherAndPopsOnRelease) {
  SceneDriver g;
  g.startPlaying();
  g.setBoard({"44......"});
  g.frames(kFramesToFirstRise + 10);  // a third of the way through the rise
  // The board is drawn 11 of 30 steps into a rise of 53, about 19.4 above its usual place, so the
  // touch is moved up by as much to land on the tile.
  g.fingerDown(SceneDriver::cell(0, 0) + Vec2{0, 53.0f * 11 / 30});
  EXPECT_EQ(g.game()->probe().groupSize, 2);
  g.advance(0.4);  // the rise has settled
  NewGameView& v = *g.game();
  // The marks have to move up with their tiles. A mark left behind in row 0 would make the release
  // pop the tile that has just risen there.
  EXPECT_EQ(v.probe().marks[cellIndex(0, 1)], 1);
  EXPECT_EQ(v.probe().marks[cellIndex(1, 1)], 1);
  EXPECT_EQ(v.probe().marks[cellIndex(0, 0)], 0);
  g.fingerUp({10, 10});
  EXPECT_EQ(v.tileAt(0, 1), nullptr);
  EXPECT_EQ(v.tileAt(1, 1), nullptr);
  EXPECT_NE(v.tileAt(0, 0), nullptr) << "the new bottom row stays";
}

TEST(Rise, AFiringDuringARiseWaitsForItToSettle) {
  SceneDriver g;
  g.startPlaying();
  g.setBoard({"12......"});
  g.frames(kFramesToFirstRise + 10);  // a rise is under way
  NewGameView& v = *g.game();
  v.UpMove();  // a thaw's immediate rise
  EXPECT_EQ(v.probe().riseCount, 1) << "no second rise while the first settles";
  // Twenty frames of the 30 are left; one more lets the held firing start.
  g.frames(21);  // the first rise settles, the waiting firing follows
  EXPECT_EQ(v.probe().riseCount, 2);
  g.advance(0.6);
  EXPECT_EQ(g.boardText().size(), 3u) << "two rows risen, none lost";
  EXPECT_EQ(v.tileAt(0, 2)->tag(), 1);
  // Two tiles from the board set above and two risen rows of eight: 2 + 16 = 18.
  EXPECT_EQ(v.board()->children().size(), 18u) << "no orphaned rising sprites";
}

TEST(Rise, AFinishedRiseWaitsForFallingTiles) {
  SceneDriver g;
  g.startPlaying();
  // The last string is the bottom row, so the pair of 0s lies under the two 3s in column 0, and
  // popping it makes them fall.
  g.setBoard({"3.......", "3.......", "00......"});
  g.frames(kFramesToFirstRise + 25);
  g.tap(SceneDriver::cell(1, 0) + Vec2{0, 53.0f * 26 / 30});  // the pair pops as the rise ends
  NewGameView& v = *g.game();
  EXPECT_GT(v.probe().fallingCount, 0);
  g.frames(4);  // the move has ended; the tiles are still hopping
  // The move is over, but the shift into the next row is held back while tiles fall, so the board
  // node has not returned to its place yet.
  EXPECT_NE(v.board()->position(), kBoardInPlay);
  g.advance(0.2);
  EXPECT_EQ(v.board()->position(), kBoardInPlay);
  // The 3s fell from rows 1 and 2 to rows 0 and 1, and the rise then put them in rows 1 and 2
  // again.
  EXPECT_EQ(v.tileAt(0, 1)->tag(), 3);
  EXPECT_EQ(v.tileAt(0, 2)->tag(), 3);
}

TEST(GameOver, ATileInTheTopRowEndsTheGameExactlyWhenTheTimerFires) {
  SceneDriver g;
  g.startPlaying();
  // Nine strings fill the board to its top row, where columns 0 and 2 each hold a tile. Those two
  // columns account for the two fail sounds expected below.
  g.setBoard(
      {"1.1.....", "........", "........", "........", "........", "........", "........", "........", "2......."});
  g.frames(kFramesToFirstRise - 1);
  // A tile in the top row does not end the game by itself; the check comes with the timer's
  // firing.
  EXPECT_EQ(g.game()->probe().gameState, Playing);
  g.frames(1);
  NewGameView& v = *g.game();
  EXPECT_EQ(v.probe().gameState, Over);
  std::vector<std::string> effects = g.effects();
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "music/fail.mp3"), 2) << "one per full column";
  EXPECT_TRUE(g.boardText().empty()) << "the board is cleared";
  EXPECT_FALSE(v.isScheduled("UpMove"));
  // Ten seconds would hold two more firings at the opening interval of 4 s.
  g.advance(10);
  EXPECT_EQ(v.probe().riseCount, 0) << "no rise follows the end";
}

TEST(GameOver, ATileLiftedIntoTheTopRowLeavesTimeUntilTheNextFiring) {
  SceneDriver g;
  g.startPlaying();
  // Eight rows leave just the top one free, so the first rise moves the upper tile into it. The
  // alternating colours hold no group.
  g.setBoard({"1.......", "2.......", "1.......", "2.......", "1.......", "2.......", "1.......", "2......."});
  g.frames(kFramesToFirstRise);
  EXPECT_EQ(g.game()->probe().gameState, Playing);
  g.advance(0.5);
  EXPECT_NE(g.game()->tileAt(0, 8), nullptr);
  // With the 30 frames of the half second above this makes 239 since the firing, so the next
  // single frame is the 240th, when the timer fires again.
  g.frames(240 - 31);
  EXPECT_NE(g.game()->probe().gameState, Over);
  g.frames(1);
  EXPECT_EQ(g.game()->probe().gameState, Over);
}

std::vector<std::string> panelNumbers(Node* panel) {
  std::vector<std::string> out;
  for (auto& c : panel->children())
    if (auto* l = dynamic_cast<LabelAtlas*>(c.get())) out.push_back(l->string());
  return out;
}

// Finds the panel by its picture among the game layer's children; null means that no result is
// showing.
Node* resultPanel(SceneDriver& g) {
  for (auto& c : g.game()->children())
    if (c->shows() == "UI/fail.png") return c.get();
  return nullptr;
}

TEST(GameOver, PanelShowsTheFinalAndTheBestScore) {
  struct Case {
    int32_t score, best;
    std::vector<std::string> shown;
    int32_t bestAfter;
  };
  // A score below the best, one equal to it and one above it. Only the last changes the stored
  // best, and the panel then shows the new value twice.
  for (Case k : {Case{4000, 5000, {"4000", "5000"}, 5000}, Case{5000, 5000, {"5000", "5000"}, 5000},
                 Case{6100, 5000, {"6100", "6100"}, 6100}}) {
    SceneDriver g([&](SettingsStore& s) {
      s.setInt(keys::kMaxNum, k.best);
      s.setInt(keys::kCunDang, 1);
      // A status of 1 would add a bonus to the score, as the next test shows, so it is held at 0
      // here.
      s.setInt(keys::kZhuangtai, 0);
    });
    g.startPlaying();
    g.settings().setInt(keys::kDangqian, k.score);
    g.setBoard(
        {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
    g.frames(kFramesToFirstRise);
    Node* panel = resultPanel(g);
    ASSERT_NE(panel, nullptr);
    // The panel starts 1000 to the right of its final place and slides in within 0.3 s.
    EXPECT_EQ(panel->position(), Vec2(1240, 427));
    g.advance(0.3);
    EXPECT_EQ(panel->position(), Vec2(240, 427));
    EXPECT_EQ(panelNumbers(panel), k.shown);
    EXPECT_EQ(g.stored(keys::kMaxNum), k.bestAfter);
    EXPECT_EQ(g.stored(keys::kNowNum), k.score);
    // The fallback of 7 would show if the key were missing, so a 0 proves that it was written.
    EXPECT_EQ(g.stored(keys::kCunDang, 7), 0) << "no saved game is offered after a game ends";
    EXPECT_EQ(g.game()->probe().finalScore, k.score);
  }
}

TEST(GameOver, BonusStatusIsAppliedOnceAndUsedUp) {
  SceneDriver g([](SettingsStore& s) { s.setInt(keys::kZhuangtai, 1); });
  g.startPlaying();
  g.settings().setInt(keys::kDangqian, 12300);
  g.setBoard(
      {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
  g.frames(kFramesToFirstRise);
  // The bonus is 5 percent: 12300 + 615 = 12915. A second application would give a larger number.
  EXPECT_EQ(g.stored(keys::kDangqian), 12915);
  EXPECT_EQ(g.stored(keys::kNowNum), 12915);
  EXPECT_EQ(g.stored(keys::kZhuangtai, 9), 0);
}

TEST(GameOver, PointsStillBeingCreditedCountInTheFinalScore) {
  SceneDriver g;
  g.startPlaying();
  // A full column that holds no group keeps its top tile in place when the pair below pops.
  g.setBoard(
      {"1.......", "2.......", "1.......", "2.......", "1.......", "2.......", "1.......", "2.......", "1.....44"});
  // The pair pops three frames before the timer fires: 200 of its 400 points are credited by
  // then, the rest is still pending.
  g.frames(kFramesToFirstRise - 5);
  g.tap(SceneDriver::cell(7, 0));
  g.frames(3);
  ASSERT_EQ(g.game()->probe().gameState, Over);
  EXPECT_EQ(g.game()->probe().finalScore, 400) << "every point earned is in the final score";
  EXPECT_EQ(g.stored(keys::kDangqian), 400);
  // Gives the score ticker another second, in which points already counted at the end could be
  // added again.
  g.advance(1.0);
  EXPECT_EQ(g.stored(keys::kDangqian), 400) << "nothing is credited twice";
}

TEST(PlayAgain, BuildsAWholeNewGameAfterTheTilesOffTransition) {
  SceneDriver g;
  g.startPlaying();
  g.setBoard(
      {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
  g.frames(kFramesToFirstRise);
  NewGameView* old = g.game();
  // Tells whether the old layer has been freed without holding on to it. The raw pointer must not
  // be used once the transition has run.
  std::weak_ptr<Node> oldLayer = old->self();
  g.game()->PlayAgainCallback();
  EXPECT_EQ(g.stored(keys::kEnter), keys::kEnterNewGame);
  EXPECT_EQ(g.stored(keys::kDangqian, 9), 0);
  // The click, then the new scene's countdown, built at once and shown when the transition starts.
  std::vector<std::string> effects = g.effects();
  // Guards the index below: with fewer than two sounds, size() - 2 would wrap round to a huge
  // value.
  ASSERT_GE(effects.size(), 2u);
  EXPECT_EQ(effects[effects.size() - 2], "music/click.mp3");
  EXPECT_EQ(effects.back(), "music/321.mp3");
  g.advance(0.5);
  EXPECT_TRUE(oldLayer.expired()) << "nothing of the finished game's layer survives";
  ASSERT_NE(g.game(), nullptr);
  EXPECT_EQ(g.game()->probe().gameState, Starting);
  g.advance(3.3);
  EXPECT_EQ(g.game()->probe().gameState, Playing);
  EXPECT_EQ(g.boardText().size(), 3u);
}

TEST(PlayAgain, ResultButtonsDoNothingWhileTheNameEntryIsOpen) {
  SceneDriver g;
  g.startPlaying();
  g.game()->setCounts({.nameEntryOpen = 1});
  Scene* before = g.director().currentScene();
  g.game()->PlayAgainCallback();
  g.game()->BackMain();
  // Long enough for a scene change to have shown itself, as the one in the test above is through
  // after half a second.
  g.advance(1.0);
  EXPECT_EQ(g.director().currentScene(), before);
}

}  // namespace
}  // namespace pobbly
