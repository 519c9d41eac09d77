// The first-play guide in the scenes, driven by taps on the controls: every control refused at
// each step the guide holds it back and acting at a step that lets it through; a guided game
// left otherwise than by its back button, and the ordinary game after the guide; the air strike
// during the bomb's step; the blast of a bomb armed with none owned; the ice of a game
// continued after the guided one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game/menu/menu_constants.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

constexpr Vec2 kBomb{60, 110}, kAir{205, 110}, kIce{345, 110}, kBack{55, 755}, kGameShop{400, 45};

int tilesOn(const NewGameView& v) {
  GameProbe p = v.probe();
  return static_cast<int>(std::count_if(p.codes.begin(), p.codes.end(), [](int c) { return c != kEmpty; }));
}

// A game in play at the step (a new game from the menu records step 1 at step 0: the step is
// stored again once the game is on).
void playAt(SceneDriver& g, int32_t step) {
  g.settings().setInt(keys::kJiaocheng, step);
  g.startPlaying();
  g.settings().setInt(keys::kJiaocheng, step);
  g.holdRows();
  g.audio().calls.clear();
}

MainActivity* bootToMenu(SceneDriver& g, int32_t step) {
  g.settings().setInt(keys::kJiaocheng, step);
  g.boot();
  return g.waitFor<MainActivity>() ? g.layer<MainActivity>() : nullptr;
}

// The menu at the step. A menu built at a step of the guided game starts the guide again: the
// step is set back once it is up, so that the menu's gates can be tried at every step.
MainActivity* menuAt(SceneDriver& g, int32_t step) {
  MainActivity* m = bootToMenu(g, step);
  g.settings().setInt(keys::kJiaocheng, step);
  return m;
}

bool played(const SceneDriver& g, const char* effect) {
  auto e = g.effects();
  return std::find(e.begin(), e.end(), effect) != e.end();
}

// The guide's visuals on the game layer (above the guided board, z 10001) and its dark overlay.
std::vector<Node*> guidePictures(Node& layer) {
  std::vector<Node*> out;
  for (auto& c : layer.children())
    if (c->zOrder() > kZBoardGuided || c->shows() == "UI/yingying1.png") out.push_back(c.get());
  return out;
}

TEST(Guide, EveryControlIsRefusedAtItsStepsAndActsAtOneItLetsThrough) {
  auto inGame = [](std::function<bool(SceneDriver&, NewGameView&)> act) {
    return [act](SceneDriver& g, int32_t step) {
      playAt(g, step);
      return act(g, *g.game());
    };
  };
  auto inMenu = [](std::function<bool(SceneDriver&, MainActivity&)> act) {
    return [act](SceneDriver& g, int32_t step) {
      MainActivity* m = menuAt(g, step);
      return m && act(g, *m);
    };
  };
  struct Case {
    const char* control;
    std::function<bool(SceneDriver&, int32_t)> acts;
    std::vector<int32_t> refusedAt;
    int32_t letThroughAt;
  };
  const Case cases[] = {
      {"board touch",
       inGame([](SceneDriver& g, NewGameView& v) {
         g.fingerDown(SceneDriver::cell(0, 0));
         bool took = v.probe().touchActive == 1;
         g.fingerUp(SceneDriver::cell(0, 0));
         return took;
       }),
       {2, 4, 5, 6},
       3},
      {"bomb",
       inGame([](SceneDriver& g, NewGameView& v) {
         g.tap(kBomb);
         return v.probe().bombArmed == 1;
       }),
       {1},
       2},
      {"air strike",
       inGame([](SceneDriver& g, NewGameView& v) {
         int before = tilesOn(v);
         g.tap(kAir);
         return tilesOn(v) < before;
       }),
       {0, 1, 2, 5, 6},
       4},
      {"ice",
       inGame([](SceneDriver& g, NewGameView& v) {
         g.tap(kIce);
         return v.probe().frozen == 1;
       }),
       {0, 1, 2, 3, 4, 6},
       5},
      {"back",
       inGame([](SceneDriver& g, NewGameView&) {
         g.tap(kBack);
         return played(g, "music/click.mp3");
       }),
       {0, 1, 2, 3, 4},
       5},
      {"game shop",
       inGame([](SceneDriver& g, NewGameView&) {
         g.tap(kGameShop);
         return g.findByTag(kTagShopPanel) != nullptr;
       }),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       20},
      {"new game",
       inMenu([](SceneDriver& g, MainActivity& m) {
         g.pressMenuItem("button/new-btn.png");
         return m.isMenuActive() == 0;
       }),
       {7},
       0},
      {"settings",
       inMenu([](SceneDriver& g, MainActivity& m) {
         g.pressMenuItem("button/shezhi.png");
         return m.getChildByTag(menu::kTagSettingsPanel) != nullptr;
       }),
       {0, 1, 2, 3, 4, 5},
       6},
      {"menu shop",
       inMenu([](SceneDriver& g, MainActivity& m) {
         g.pressMenuItem("UI/market.png");
         return m.getChildByTag(menu::kTagShopPanel) != nullptr;
       }),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       20},
      {"rank",
       inMenu([](SceneDriver& g, MainActivity& m) {
         g.pressMenuItem("UI/rank.png");
         return m.isMenuActive() == 0;
       }),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       20},
  };
  for (const Case& k : cases) {
    for (int32_t step : k.refusedAt) {
      SceneDriver g;
      EXPECT_FALSE(k.acts(g, step)) << k.control << " at step " << step;
      EXPECT_EQ(g.stored(keys::kJiaocheng), step) << k.control << " at step " << step;
    }
    SceneDriver g;
    EXPECT_TRUE(k.acts(g, k.letThroughAt)) << k.control << " at step " << k.letThroughAt;
  }
}

TEST(Guide, TheGuidedGamesFirstStepsAreFlushedAsTheyAreRecorded) {
  // From a fresh installation: the pop, the bomb button and the blast each store their step at
  // once, so that a restart does not send the player back.
  SceneDriver g(SceneDriver::FreshInstall{});
  g.startPlaying();
  ASSERT_EQ(g.stored(keys::kJiaocheng), 1);
  g.setBoard({"11.....2"});
  struct Move {
    Vec2 tap;
    int32_t step;
  };
  for (Move m : {Move{SceneDriver::cell(0, 0), 2}, Move{kBomb, 3}, Move{SceneDriver::cell(7, 0), 4}}) {
    g.tap(m.tap);
    EXPECT_EQ(g.stored(keys::kJiaocheng), m.step);
    EXPECT_FALSE(g.settings().dirtyKeys().count(keys::kJiaocheng)) << "step " << m.step << " not flushed";
  }
  EXPECT_TRUE(g.boardText().empty()) << "the pair popped and the bomb took the last tile";
}

bool showsPicture(Node& layer, const char* picture) {
  return std::any_of(layer.children().begin(), layer.children().end(),
                     [&](const auto& c) { return c->shows() == picture; });
}

// The guided first game as it begins: step 1, five rows that do not rise, the first hint.
void expectGuidedStart(SceneDriver& g) {
  NewGameView* v = g.game();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(g.stored(keys::kJiaocheng), 1);
  EXPECT_EQ(g.boardText().size(), 5u) << "rows";
  EXPECT_NE(v->getChildByTag(guide::kTagFirstHint), nullptr) << "the hint to pop a group";
  EXPECT_FALSE(v->isScheduled("UpMove")) << "no row rises";
}

// The guided game is left only by its back button. Left otherwise at any of its steps (the
// program ended, so the next start opens the menu at that step; or the game was over, then
// back to the menu or played again), the guide starts again: the menu points at new game, and
// the game is the guided first one from its first hint. Otherwise the menu showed nothing and
// its new game laid five rising rows at that step, the board held at most of them.
TEST(Guide, AGuidedGameLeftOtherwiseThanByItsBackButtonStartsAgainFromItsFirstHint) {
  for (int32_t left = 1; left <= 6; ++left) {
    SCOPED_TRACE("the menu built at step " + std::to_string(left));
    SceneDriver g;
    MainActivity* m = bootToMenu(g, left);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(g.stored(keys::kJiaocheng), 0);
    EXPECT_FALSE(g.settings().dirtyKeys().count(keys::kJiaocheng)) << "flushed";
    EXPECT_TRUE(showsPicture(*m, "UI/dianjinewgame.png")) << "the menu points at new game";
    ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
    ASSERT_TRUE(g.waitFor<NewGameView>());
    g.advance(3.5);
    expectGuidedStart(g);
  }
  for (int32_t over = 2; over <= 6; ++over) {
    SCOPED_TRACE("a new game built at step " + std::to_string(over));
    SceneDriver g;
    g.boot();
    ASSERT_TRUE(g.waitFor<MainActivity>());
    g.settings().setInt(keys::kJiaocheng, over);
    g.openGame(keys::kEnterNewGame);  // as the result panel's play again does
    ASSERT_TRUE(g.waitFor<NewGameView>());
    g.advance(3.5);
    expectGuidedStart(g);
    EXPECT_FALSE(g.settings().dirtyKeys().count(keys::kJiaocheng)) << "flushed";
  }
}

// The guided game left by its back button: the menu points at the settings button, which
// completes the guide; the next new game is an ordinary one of three rows that rise.
TEST(Guide, AfterTheGuideCompletedThroughTheSettingsANewGameHasThreeRisingRows) {
  SceneDriver g;
  MainActivity* m = bootToMenu(g, guide::kAfterGuidedGame);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(g.stored(keys::kJiaocheng), guide::kAfterGuidedGame) << "the menu's own step stands";
  EXPECT_TRUE(showsPicture(*m, "UI/shezhiwenzi.png")) << "the hint at the settings button";
  g.tap(menu::kSettingsAt);
  EXPECT_EQ(g.stored(keys::kJiaocheng), guide::kComplete);
  g.advance(1);
  ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
  ASSERT_TRUE(g.waitFor<NewGameView>());
  g.advance(3.5);
  EXPECT_EQ(g.stored(keys::kJiaocheng), guide::kComplete);
  EXPECT_EQ(g.boardText().size(), 3u) << "rows";
  EXPECT_TRUE(g.game()->isScheduled("UpMove"));
}

TEST(Guide, TheAirStrikeDuringTheBombsStepIsPaidDisarmsTheBombAndKeepsTheStep) {
  SceneDriver g;
  playAt(g, 3);
  NewGameView& v = *g.game();
  g.tap(kBomb);
  ASSERT_EQ(v.probe().bombArmed, 1);
  int before = tilesOn(v);
  g.tap(kAir);
  EXPECT_EQ(tilesOn(v), before - 8);
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagBombHighlight), nullptr);
  EXPECT_EQ(g.stored(keys::kAirCount, 10), 9);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 5);
  EXPECT_EQ(g.stored(keys::kJiaocheng), 3);
}

TEST(Guide, ABombArmedWithNoneOwnedNeverTakesTheCountBelowZeroNorSpendsAnAllowedUse) {
  // Armed by the guide with no bomb; the blast goes off at the guide's step, or after the step
  // has moved on (the store changed under the game).
  for (int32_t blastAt : {3, 8, 20}) {
    SceneDriver g([](SettingsStore& s) { s.setInt(keys::kBombCount, 0); });
    playAt(g, 2);
    g.setBoard({"1......."});
    g.tap(kBomb);
    ASSERT_EQ(g.game()->probe().bombArmed, 1) << blastAt;
    ASSERT_EQ(g.stored(keys::kJiaocheng), 3);
    g.settings().setInt(keys::kJiaocheng, blastAt);
    g.tap(SceneDriver::cell(0, 0));
    EXPECT_TRUE(g.boardText().empty()) << blastAt << ": the bomb went off";
    EXPECT_EQ(g.stored(keys::kBombCount, 10), 0) << blastAt;
    EXPECT_EQ(g.stored(keys::kDaojv, 6), 6) << blastAt;
  }
}

TEST(Guide, TheIceOfAGameContinuedAfterTheGuidedOneGoesBackToTheBackButtonsStep) {
  for (int32_t step : {7, 8, 9}) {
    SceneDriver g;
    playAt(g, step);
    NewGameView& v = *g.game();
    EXPECT_TRUE(guidePictures(v).empty()) << step;
    g.tap(kIce);
    EXPECT_EQ(v.probe().frozen, 1) << step;
    EXPECT_EQ(g.stored(keys::kJiaocheng), 6) << step;
    EXPECT_FALSE(g.settings().dirtyKeys().count(keys::kJiaocheng)) << step << ": flushed";
    EXPECT_EQ(g.stored(keys::kFreezeCount, 10), 9) << step << ": paid";
    EXPECT_EQ(g.stored(keys::kDaojv, 6), 5) << step;
    EXPECT_FALSE(v.isScheduled("JieDongcCallback")) << step;
    EXPECT_EQ(guidePictures(v).size(), 4u) << step << ": the back button's step is shown";
    // And the back button takes the game back to the menu's settings step.
    g.tap(kBack);
    EXPECT_EQ(g.stored(keys::kJiaocheng), 7) << step;
    EXPECT_TRUE(g.waitFor<MainActivity>()) << step;
  }
}

}  // namespace
}  // namespace pobbly
