// The bomb: arming, the 3 x 3 block and its order, the blast on release, what it spends, and
// the touches and states that cancel or refuse it.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

constexpr Vec2 kBombButton{60, 110};

// The cells marked while the finger is down.
std::vector<std::pair<int, int>> marked(NewGameView& v) {
  std::vector<std::pair<int, int>> out;
  // Columns form the outer loop, so the pairs come out column by column from the bottom row up.
  // The expected list in the first test is written in that order.
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r)
      if (v.probe().marks[cellIndex(c, r)]) out.push_back({c, r});
  return out;
}

// Follows one bomb from the button to the settled board. Arming shows the highlight, finger down
// marks and shakes the block, and only finger up removes tiles and spends. Row 0 is the last
// string of the board.
TEST(Bomb, ArmedTouchMarksAndShakesTheBlockAndReleaseBlowsItUp) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({
      "4.......",
      "0123....",
      "2301....",
      "0123....",
      "3012....",
  });
  g.tap(kBombButton);
  NewGameView& v = *g.game();
  ASSERT_EQ(v.probe().bombArmed, 1);
  Node* highlight = v.controlPanel()->getChildByTag(kTagBombHighlight);
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(highlight->position(), Vec2(60, 110));
  EXPECT_FLOAT_EQ(highlight->scale(), 0.9f);
  EXPECT_EQ(highlight->zOrder(), 1);

  // Cell (1, 1) is the centre of the block, which therefore covers columns 0 to 2 and rows 0 to 2.
  g.fingerDown(SceneDriver::cell(1, 1));
  EXPECT_EQ(marked(v),
            (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
  for (auto [c, r] : marked(v)) EXPECT_GT(v.tileAt(c, r)->numberOfRunningActions(), 0) << "shakes " << c << r;
  EXPECT_EQ(v.tileAt(3, 1)->numberOfRunningActions(), 0) << "outside the block";
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 10) << "nothing is spent before the blast";

  g.fingerUp(SceneDriver::cell(1, 1));
  EXPECT_EQ(g.effects().back(), "music/xiaochu.mp3");
  // The blast sound zhadan.mp3 is played first and the removal sound xiaochu.mp3 after it, so the
  // latter is the last entry.
  EXPECT_EQ(g.effects()[g.effects().size() - 2], "music/zhadan.mp3");
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagBombHighlight), nullptr);
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 9);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 5);
  EXPECT_TRUE(g.settings().dirtyKeys().empty()) << "flushed";
  auto* count = dynamic_cast<LabelAtlas*>(v.controlPanel()->getChildByTag(kTagBombCount));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->string(), "9");
  EXPECT_EQ(count->position(), Vec2(145, 110));
  EXPECT_EQ(v.probe().pendingScore, 81 * 100) << "nine tiles score like a group of nine";
  EXPECT_NE(g.findByTag(kTagPraise), nullptr) << "a block of four or more earns praise";
  EXPECT_EQ(v.probe().touchActive, 0);
  g.advance(0.2);
  // Columns 0 to 2 lose their lowest three tiles and what stood above drops by three: column 0
  // keeps its 0 and the 4 on top of it, columns 1 and 2 one tile each. Column 3 is untouched.
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"...3....", "...1....", "4..3....", "0122...."}));
}

TEST(Bomb, CornerBlockHoldsAtMostFourTilesAndOneTileScoresAHundred) {
  struct Case {
    const char* board[3];
    int c, r;
    int32_t points;
    std::vector<std::string> after;
  };
  // At a corner the block is cut off at the board's edge, leaving two columns by two rows: 4 * 4 *
  // 100 = 1600. In the second case one tile gives 100, and the lone tile placed above a gap in
  // column 0 drops to the bottom although it is outside the block.
  for (const Case& k : {Case{{"111.....", "111.....", "111....."}, 0, 0, 1600, {"..1.....", "..1.....", "111....."}},
                        Case{{"........", "1.......", ".......1"}, 7, 0, 100, {"1......."}}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    NewGameView& v = *g.game();
    g.setBoard({k.board[0], k.board[1], k.board[2]});
    v.BombCallback();
    g.tap(SceneDriver::cell(k.c, k.r));
    EXPECT_EQ(v.probe().pendingScore, k.points) << k.c;
    EXPECT_EQ(g.stored(keys::kBombCount, 10), 9) << k.c;
    g.advance(0.2);
    EXPECT_EQ(g.boardText(), k.after) << k.c;
  }
}

TEST(Bomb, ATouchThatMissesEveryTileCancelsWithoutSpending) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"22......"});
  NewGameView& v = *g.game();
  v.BombCallback();
  // The whole block around (5, 5) is empty, since the only tiles are at (0, 0) and (1, 0).
  g.tap(SceneDriver::cell(5, 5));  // an empty cell of the board
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagBombHighlight), nullptr);
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 10);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 6);
  EXPECT_EQ(g.boardText(), std::vector<std::string>{"22......"});
  // With the bomb cancelled, this tap has to be treated as an ordinary one, and the bomb count
  // must still be 10 afterwards.
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_TRUE(g.boardText().empty()) << "the next tap pops a group as usual";
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 10);
}

TEST(Bomb, SecondPressDisarmsAndAnEmptyCountOpensTheShopInstead) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  g.tap(kBombButton);
  // The second press works as a toggle: it clears the flag and the highlight and costs nothing.
  g.tap(kBombButton);
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagBombHighlight), nullptr);
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 10);

  // With no bombs left, the same button opens the shop and leaves the bomb unarmed.
  g.settings().setInt(keys::kBombCount, 0);
  g.tap(kBombButton);
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_NE(v.getChildByTag(kTagShopPanel), nullptr) << "the shop opened";
  EXPECT_EQ(v.probe().gameState, ShopOpen);
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 0);
}

TEST(Bomb, ButtonRefusedInClosedStatesAndAtGuideStepOne) {
  struct Case {
    int32_t state;
    int32_t guide;
    int armed;
  };
  // The four closed states refuse at guide step 20, where Super accepts. In Playing, step 1
  // refuses and step 2 accepts.
  for (Case k : {Case{Starting, 20, 0}, Case{QuitPrompt, 20, 0}, Case{Over, 20, 0}, Case{ShopOpen, 20, 0},
                 Case{Playing, 1, 0}, Case{Super, 20, 1}, Case{Playing, 2, 1}}) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, k.guide); });
    g.startPlaying();
    g.game()->setGameState(static_cast<GameState>(k.state));
    g.game()->BombCallback();
    EXPECT_EQ(g.game()->probe().bombArmed, k.armed) << k.state << " guide " << k.guide;
  }
}

TEST(Bomb, GuideStepThreeBlastSpendsNothingAndStepTwoArmsWithoutBombs) {
  SceneDriver g([](SettingsStore& s) {
    s.setInt(keys::kJiaocheng, 3);
    s.setInt(keys::kBombCount, 0);
  });
  g.startPlaying();
  g.holdRows();
  g.setBoard({"1......."});
  NewGameView& v = *g.game();
  v.BombCallback();
  EXPECT_EQ(v.probe().bombArmed, 0) << "without bombs only the guide's own step arms";
  // Step 2 arms even with a count of 0, which step 3 has just refused.
  g.settings().setInt(keys::kJiaocheng, 2);
  v.BombCallback();
  ASSERT_EQ(v.probe().bombArmed, 1);
  // The step is moved on by hand between arming and the blast, because at step 3 an empty count
  // cannot arm a bomb.
  g.settings().setInt(keys::kJiaocheng, 3);
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_TRUE(g.boardText().empty());
  // The blast leaves the count at 0 instead of taking it to -1, and the allowance keeps all six
  // uses.
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 0);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 6);
  g.frames(1);
  EXPECT_FALSE(v.isScheduled("UPdaoJVshiyong"));
}

}  // namespace
}  // namespace pobbly
