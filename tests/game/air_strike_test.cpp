// The air strike: its eight targets from the top row down, their flying numbers, its score
// without praise, coins or pop sound, what it spends, and when it is refused.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

constexpr Vec2 kAirButton{205, 110};

// Only direct children of the view are scanned, so the owned-count labels, which hang under
// controlPanel(), stay out. The result keeps child order, and the tests below compare it element
// by element.
std::vector<std::string> flyingNumbers(NewGameView& v) {
  std::vector<std::string> out;
  for (auto& c : v.children())
    if (auto* l = dynamic_cast<LabelAtlas*>(c.get())) out.push_back(l->string());
  return out;
}

// The targets run from the top row down and from left to right within a row. Here that is two
// tiles in the top row, three in the next (the boxed one included) and the first three of
// "01234012", which leaves "...34012" in that row.
TEST(AirStrike, RemovesTheEightHighestTilesAndScoresThemWithoutPraiseOrCoins) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({
      "12......",
      "3.4c....",
      "01234012",
      "00000000",
  });
  NewGameView& v = *g.game();
  v.setCounts({.groupSize = 3, .superProgress = 75});
  g.tap(kAirButton);
  EXPECT_EQ(g.effects().back(), "music/air.mp3") << "and no pop sound";
  // The n-th target shows 100 * (2n - 1), so the numbers add up to 100 times the square of the
  // tile count: 100 + 300 + ... + 1500 = 6400, the pending score checked below.
  EXPECT_EQ(flyingNumbers(v), (std::vector<std::string>{"100", "300", "500", "700", "900", "1100", "1300", "1500"}));
  EXPECT_EQ(v.probe().superProgress, 83) << "raised by eight";
  EXPECT_EQ(v.probe().gameState, Playing) << "the threshold is the next pop's to test";
  EXPECT_EQ(v.probe().pendingScore, 6400);
  EXPECT_EQ(v.probe().pendingCoins, 0);
  // groupSize was set to 3 beforehand so that a strike writing its own eight targets there would
  // be noticed.
  EXPECT_EQ(v.probe().groupSize, 3) << "left as it was";
  EXPECT_EQ(g.findByTag(kTagPraise), nullptr);
  EXPECT_TRUE(v.isScheduled("UpdateScore"));
  // The strike must leave no cell marked.
  for (uint8_t m : v.probe().marks) EXPECT_EQ(m, 0);
  // The boxed tile 'c' (12) among the targets loses its box and stays; the rest fall.
  g.advance(0.2);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"...2....", "...34012", "00000000"}));
  EXPECT_EQ(g.stored(keys::kAirCount, 10), 9);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 5);
  auto* count = dynamic_cast<LabelAtlas*>(v.controlPanel()->getChildByTag(kTagAirCount));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->string(), "9");
  EXPECT_EQ(count->position(), Vec2(290, 110));
  EXPECT_EQ(count->zOrder(), 10000);
}

TEST(AirStrike, FlyingNumbersStartAtTheTileAndEachFliesOneStepLonger) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"11......"});
  NewGameView& v = *g.game();
  // The handler is called directly, without a tap on the button, so the frames counted below start
  // at the strike itself.
  v.AirBombCall();
  std::vector<Node*> labels;
  for (auto& c : v.children())
    if (dynamic_cast<LabelAtlas*>(c.get())) labels.push_back(c.get());
  // An assertion that ends the test, because labels[0] is read next.
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->position(), Vec2(55, 257)) << "at the tile's place on screen";
  g.frames(9);  // 0.15 s: the first number has arrived and gone, the second flies on
  EXPECT_EQ(flyingNumbers(v), std::vector<std::string>{"300"});
  // Eighteen frames, or 0.3 s, after the strike the second number has gone too, so its flight ends
  // somewhere between 0.15 s and 0.3 s.
  g.frames(9);
  EXPECT_TRUE(flyingNumbers(v).empty());
}

TEST(AirStrike, FewerThanEightTilesEmptyTheBoardAndSuperModeDoublesThePoints) {
  struct Case {
    int32_t state;
    const char* board;
    int32_t points;
  };
  // Three tiles give 100 * 3 * 3 = 900 and eight give 100 * 8 * 8 = 6400; state Super doubles the
  // total to 1800 and 12800. The three-tile board shows that the strike takes what there is when
  // fewer than eight targets exist.
  for (Case k : {Case{Playing, "123.....", 900}, Case{Super, "123.....", 1800}, Case{Playing, "12341234", 6400},
                 Case{Super, "12341234", 12800}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    g.setBoard({k.board});
    g.game()->setGameState(static_cast<GameState>(k.state));
    g.game()->AirBombCall();
    EXPECT_TRUE(g.boardText().empty()) << k.board;
    EXPECT_EQ(g.game()->probe().pendingScore, k.points) << k.board << " in state " << k.state;
  }
}

TEST(AirStrike, AnArmedBombIsDisarmedUnspentAndAnEmptyCountOpensTheShop) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"12......"});
  NewGameView& v = *g.game();
  // Arms the bomb first, so the strike has to take back both the armed flag and the highlight
  // while the bomb count stays at 10.
  v.BombCallback();
  v.AirBombCall();
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagBombHighlight), nullptr);
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 10);
  EXPECT_TRUE(g.boardText().empty()) << "and the strike fired";

  g.settings().setInt(keys::kAirCount, 0);
  // The board is filled again because the first strike emptied it; with a count of 0 these two
  // tiles must still be there after the call.
  g.setBoard({"12......"});
  v.AirBombCall();
  EXPECT_EQ(g.boardText(), std::vector<std::string>{"12......"});
  EXPECT_EQ(g.stored(keys::kAirCount, 10), 0);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 5) << "only the first strike was paid";
  EXPECT_NE(v.getChildByTag(kTagShopPanel), nullptr) << "the shop opened";
  EXPECT_EQ(v.probe().gameState, ShopOpen);
}

TEST(AirStrike, GuideStepsAndClosedStates) {
  struct Case {
    int32_t guide;
    int32_t state;
    bool fires;
    int32_t airLeft;
  };
  // Guide step 4 is the odd one: the strike fires, yet neither the owned count nor the allowance
  // goes down. Steps 2, 5 and 6 refuse it even in Playing, and at step 20 the four closed states
  // do.
  for (Case k :
       {Case{20, Playing, true, 9}, Case{3, Playing, true, 9}, Case{4, Playing, true, 10}, Case{2, Playing, false, 10},
        Case{5, Playing, false, 10}, Case{6, Playing, false, 10}, Case{20, Starting, false, 10},
        Case{20, QuitPrompt, false, 10}, Case{20, Over, false, 10}, Case{20, ShopOpen, false, 10}}) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, k.guide); });
    g.startPlaying();
    g.holdRows();
    g.setBoard({"1......."});
    g.game()->setGameState(static_cast<GameState>(k.state));
    g.game()->AirBombCall();
    EXPECT_EQ(g.boardText().empty(), k.fires) << "guide " << k.guide << " state " << k.state;
    EXPECT_EQ(g.stored(keys::kAirCount, 10), k.airLeft) << "guide " << k.guide << " state " << k.state;
    // The allowance drops together with the owned count: 9 left means 6 - (10 - 9) = 5, and 10
    // left means it stays at 6.
    EXPECT_EQ(g.stored(keys::kDaojv, 6), 6 - (10 - k.airLeft)) << "guide " << k.guide;
  }
}

TEST(AirStrike, TilesStillFallingFromAPopLandAndTheBoardStaysOpen) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({
      "3.......",
      "2.......",
      "1.......",
      "44......",
  });
  NewGameView& v = *g.game();
  g.tap(SceneDriver::cell(0, 0));  // the pair of 4s goes; three tiles hop down one row
  ASSERT_EQ(v.probe().fallingCount, 3);
  // The strike lands while fallingCount is still 3. It must remove the hopping tiles and also
  // bring the count back to 0, although their hops never finish on their own.
  v.AirBombCall();  // in the middle of their hops
  EXPECT_TRUE(g.boardText().empty());
  EXPECT_EQ(v.probe().fallingCount, 0);
  g.setBoard({"22......"});
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_TRUE(g.boardText().empty()) << "taps are taken again";
}

}  // namespace
}  // namespace pobbly
