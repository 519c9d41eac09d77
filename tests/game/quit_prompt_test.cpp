// The quit prompt: what opens it and what does not, the pause of every timer and ticker of the
// layer, the no button that resumes play, the save tick that carries over, the yes button that
// leaves with or without saving, and the guided game's way straight back.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/transition.h"
#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "game/store/saved_game.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// Opens the quit prompt over a running game, by the back key, the back button or a direct
// callback, and checks the layer before, during and after. While the prompt is open the state is
// QuitPrompt and the layer is paused: its timers stay scheduled but do not advance. The no button
// lets them go on; the yes button leaves for the main menu, and the tick decides whether the board
// is saved. Score, coins, guide step and saved game live in the settings store, so the tests seed
// them there and read them back from it.
int childrenTagged(Node& n, int tag) {
  return static_cast<int>(
      std::count_if(n.children().begin(), n.children().end(), [&](auto& c) { return c->tag() == tag; }));
}

// Searches the whole record of calls, so it tells that a call was made at some time, not that it
// was the last.
bool audioCalled(SceneDriver& g, const char* op) {
  for (const auto& c : g.audio().calls)
    if (c.op == op) return true;
  return false;
}

TEST(QuitPrompt, BackKeyPausesTheGameUnderTheShadeAndSlidesThePromptIn) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"11......", "23......"});
  NewGameView& v = *g.game();
  g.fingerDown(SceneDriver::cell(0, 1));  // a selected pair, still held
  g.backKey();
  EXPECT_EQ(v.probe().gameState, QuitPrompt);
  EXPECT_EQ(g.effects().back(), "music/click.mp3");
  EXPECT_TRUE(audioCalled(g, "pauseBackgroundMusic"));
  EXPECT_TRUE(v.isPaused());
  EXPECT_FALSE(v.board()->isVisible()) << "the tiles are not drawn";
  // The held finger had selected the pair; opening the prompt must drop that selection.
  for (uint8_t m : v.probe().marks) EXPECT_EQ(m, 0);
  Node* shade = v.getChildByTag(kTagShade);
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(shade->shows(), "UI/yingying.png");
  EXPECT_EQ(shade->position(), Vec2(240, 427));
  EXPECT_EQ(shade->zOrder(), 10);
  Node* prompt = v.getChildByTag(kTagQuitPrompt);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->shows(), "UI/Qite.png");
  EXPECT_EQ(prompt->zOrder(), 11);
  EXPECT_FLOAT_EQ(prompt->scale(), 0.85f);
  // Its resting place off screen is x = 1240; the loose bound leaves room for a slide that has
  // already begun.
  EXPECT_GT(prompt->position().x, 1100) << "it starts off the right edge";
  Node* tick = prompt->getChildByTag(kTagSaveTick);
  ASSERT_NE(tick, nullptr) << "the tick is shown when the prompt is first made";
  EXPECT_EQ(tick->shows(), "button/gou.png");
  EXPECT_EQ(tick->position(), Vec2(115, 185));
  g.advance(0.3);
  EXPECT_EQ(prompt->position(), Vec2(240, 427));
  for (const char* button : {"button/Yes.png", "button/No.png", "button/isCun.png"}) {
    MenuItem* item = findVisibleItemShowing(*prompt, button);
    ASSERT_NE(item, nullptr) << button;
    // An item's own order counts only within its parent, so the parent's order is the one to
    // compare with the tick's.
    EXPECT_LT(item->parent()->zOrder(), tick->zOrder()) << "the tick shows above the buttons";
  }
  EXPECT_EQ(findVisibleItemShowing(*prompt, "button/Yes.png")->position(), Vec2(150, 65));
  EXPECT_EQ(findVisibleItemShowing(*prompt, "button/No.png")->position(), Vec2(350, 65));
  EXPECT_EQ(findVisibleItemShowing(*prompt, "button/isCun.png")->position(), Vec2(240, 180));
  // The lift comes over the pair the finger had pressed. If it still popped the 1s, only one row
  // would be left.
  g.fingerUp(SceneDriver::cell(0, 1));
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_EQ(g.boardText().size(), 2u) << "the board takes no touch while the prompt is open";
}

TEST(QuitPrompt, FreezesEveryTimerAndTickerOfTheLayerUntilTheNoButton) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  g.setBoard({"0000000.", "1......."});
  // Starting from 80, the one pop of seven is enough to bring on super mode.
  v.setCounts({.superProgress = 80});
  g.tap(SceneDriver::cell(0, 1));  // 7 tiles: super mode, 9 800 points and 10 coins to credit
  ASSERT_EQ(v.probe().gameState, Super);
  // Adds the thaw timer, so that score, coins, super mode and ice are all under way when the
  // prompt opens.
  v.IceCallback();
  // Long enough for the tickers to start and too short for them to finish. With nothing pending,
  // the standstill checked below would prove nothing.
  g.frames(5);
  int32_t score = g.stored(keys::kDangqian), coins = g.stored(keys::kJinb, 500);
  ASSERT_GT(v.probe().pendingScore, 0);
  ASSERT_GT(v.probe().pendingCoins, 0);
  g.backKey();
  int rises = v.probe().riseCount;
  int32_t pendingScore = v.probe().pendingScore, pendingCoins = v.probe().pendingCoins;
  // Far longer than the 6 s freeze, so a thaw timer that kept running would show.
  g.advance(20.0);
  EXPECT_EQ(g.stored(keys::kDangqian), score) << "the score ticker stands still";
  EXPECT_EQ(g.stored(keys::kJinb, 500), coins) << "the coin ticker stands still";
  EXPECT_EQ(v.probe().pendingScore, pendingScore);
  EXPECT_EQ(v.probe().pendingCoins, pendingCoins);
  EXPECT_EQ(v.probe().frozen, 1) << "the thaw timer stands still";
  EXPECT_EQ(v.probe().gameState, QuitPrompt) << "the super-mode timer stands still";
  EXPECT_NE(v.getChildByTag(kTagSuperAnimation), nullptr);
  EXPECT_EQ(v.probe().riseCount, rises);
  for (const char* key : {"UpdateScore", "UpJinB", "SuperMoshi", "JieDongcCallback"})
    EXPECT_TRUE(v.isScheduled(key)) << key << " is only paused";

  ASSERT_TRUE(g.pressMenuItem("button/No.png"));
  EXPECT_EQ(v.probe().gameState, Playing) << "super mode ends with the no button";
  EXPECT_FALSE(v.isPaused());
  EXPECT_TRUE(v.board()->isVisible());
  EXPECT_EQ(v.getChildByTag(kTagShade), nullptr);
  EXPECT_TRUE(audioCalled(g, "resumeBackgroundMusic"));
  g.advance(2.0);
  EXPECT_EQ(g.stored(keys::kDangqian), score + pendingScore) << "the tickers credit the rest";
  EXPECT_EQ(g.stored(keys::kJinb, 500), coins + pendingCoins);
  // Of the freeze's 360 frames, 5 ran before the prompt, 1 as the no button was released and
  // 120 since.
  g.frames(360 - 5 - 1 - 120 - 1);
  // The 233 frames just run bring the freeze to 5 + 1 + 120 + 233 = 359, so the ice still holds;
  // the next frame is the 360th.
  EXPECT_EQ(v.probe().frozen, 1);
  g.frames(1);
  EXPECT_EQ(v.probe().frozen, 0) << "the freeze lasted 6 s of play";
}

TEST(QuitPrompt, ARiseUnderWayWaitsBehindThePrompt) {
  SceneDriver g;
  g.startFirstRise();
  NewGameView& v = *g.game();
  ASSERT_EQ(v.probe().riseCount, 1);
  v.BackButtonCallback();
  g.advance(2.0);
  EXPECT_EQ(v.probe().gameState, QuitPrompt);
  // The grid moves up a row only when a rise settles, so the tile's cell tells the two states
  // apart: (0, 0) before, (0, 1) after.
  EXPECT_EQ(v.tileAt(0, 0)->tag(), 1) << "the rise has not settled";
  v.NoCallback();
  g.advance(0.5);
  EXPECT_EQ(v.tileAt(0, 1)->tag(), 1) << "it settles once play goes on";
}

TEST(QuitPrompt, NoButtonRestartsTheRowRiseTimerEvenWhileTheIceHolds) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  g.setBoard({"1......."});
  v.IceCallback();
  // The ice has stopped the rise timer, so a rise later in this test can come only from the
  // restart by the no button.
  ASSERT_FALSE(v.isScheduled("UpMove"));
  v.BackButtonCallback();
  v.NoCallback();
  // The restarted timer counts from zero: 240 frames make its 4 s, and at 239 nothing may have
  // risen.
  g.frames(239);
  EXPECT_EQ(v.probe().riseCount, 0);
  g.frames(1);
  EXPECT_EQ(v.probe().riseCount, 1) << "4 s after the no button";
  EXPECT_EQ(v.probe().frozen, 1);
  g.advance(0.5);
  // The last digit of a tile's code is 5 or more when it is frozen, and a box adds ten. The
  // remainder sets the box aside: 17 counts as 7, frozen, and 10 as 0, not frozen.
  for (int c = 0; c < kColumns; ++c) EXPECT_GE(v.tileAt(c, 0)->tag() % 10, 5) << "the row arrives frozen";
}

TEST(QuitPrompt, ThePromptStaysAndRemembersTheTick) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  g.backKey();
  g.advance(0.3);
  // The tick is there when the prompt is first made, so this first press takes it off.
  ASSERT_TRUE(g.pressMenuItem("button/isCun.png"));
  Node* prompt = v.getChildByTag(kTagQuitPrompt);
  EXPECT_EQ(prompt->getChildByTag(kTagSaveTick), nullptr);
  EXPECT_EQ(g.effects().back(), "music/click.mp3");
  ASSERT_TRUE(g.pressMenuItem("button/No.png"));
  g.advance(0.3);
  // The same node is slid away instead of being removed. Its children stay with it, which is how
  // the choice about saving lasts until the next opening.
  EXPECT_EQ(v.getChildByTag(kTagQuitPrompt), prompt) << "it waits off screen";
  EXPECT_EQ(prompt->position(), Vec2(1240, 427));
  g.backKey();
  g.advance(0.3);
  // A second prompt made on reopening would be counted here, and would bring a tick of its own.
  EXPECT_EQ(childrenTagged(v, kTagQuitPrompt), 1);
  EXPECT_EQ(prompt->position(), Vec2(240, 427));
  EXPECT_EQ(prompt->getChildByTag(kTagSaveTick), nullptr) << "opened again without the tick";
  // The button toggles: the press before took the tick's node away, this one puts a tick back in
  // the same place.
  ASSERT_TRUE(g.pressMenuItem("button/isCun.png"));
  Node* tick = prompt->getChildByTag(kTagSaveTick);
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->position(), Vec2(115, 185));
}

TEST(QuitPrompt, BackIsIgnoredSilentlyWhereThePromptCannotOpen) {
  struct Case {
    const char* what;
    int32_t state;
    int32_t guide;
  };
  for (Case k : {Case{"countdown", Starting, 20}, Case{"shop open", ShopOpen, 20}, Case{"game over", Over, 20},
                 Case{"guide step 4", Playing, 4}, Case{"guide step 0", Playing, 0}}) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, k.guide); });
    g.startPlaying();
    g.settings().setInt(keys::kJiaocheng, k.guide);  // the launch completes a fresh guide
    NewGameView& v = *g.game();
    // Set by hand, so a case needs no real shop or finished game; only the state and the guide
    // step decide.
    v.setGameState(static_cast<GameState>(k.state));
    size_t sounds = g.effects().size();
    g.backKey();
    EXPECT_EQ(g.effects().size(), sounds) << k.what << ": no click";
    EXPECT_EQ(v.probe().gameState, k.state) << k.what;
    EXPECT_EQ(v.getChildByTag(kTagQuitPrompt), nullptr) << k.what;
    EXPECT_FALSE(v.isPaused()) << k.what;
  }
  SceneDriver g;  // a second press while the prompt is open
  g.startPlaying();
  NewGameView& v = *g.game();
  g.backKey();
  // Counted after the first press, whose click is expected. Neither the second key press nor the
  // back button may add a sound or another shade.
  size_t sounds = g.effects().size();
  g.backKey();
  g.advance(0.3);
  ASSERT_TRUE(g.pressMenuItem("button/back.png"));
  EXPECT_EQ(g.effects().size(), sounds);
  EXPECT_EQ(childrenTagged(v, kTagShade), 1);
}

TEST(QuitPrompt, YesWithTheTickSavesAndLeavesThroughTheSlideIn) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"12......"});
  // A weak pointer, so that the test does not itself keep the old layer alive; it expires once the
  // slide is over and the old scene is released.
  std::weak_ptr<Node> oldLayer = g.game()->self();
  ASSERT_TRUE(g.pressMenuItem("button/back.png"));
  g.advance(0.3);
  ASSERT_TRUE(g.pressMenuItem("button/Yes.png"));
  EXPECT_EQ(g.effects().back(), "music/click.mp3");
  EXPECT_EQ(g.stored(keys::kCunDang), 1);
  // Nothing may be left written but not flushed, as only flushed settings outlast a restart.
  EXPECT_TRUE(g.settings().dirtyKeys().empty());
  Codes saved;
  // Every cell starts as empty and the two tiles are filled in, so the comparison also catches a
  // stray tile. Reading back through restoreBoard keeps the test free of the archive's text
  // format.
  saved.fill(kEmpty);
  saved[cellIndex(0, 0)] = 1;
  saved[cellIndex(1, 0)] = 2;
  EXPECT_EQ(restoreBoard(g.settings().getString(keys::kArchive, "")), saved);
  // The change of scene shows at the next frame, not during the press.
  g.frames(1);
  auto* slide = dynamic_cast<Transition*>(g.director().runningScene());
  ASSERT_NE(slide, nullptr);
  EXPECT_STREQ(slide->className(), "SlideInRightTransition");
  // Twelve frames are the 0.2 s stepped next, after which the menu alone is left.
  EXPECT_EQ(slide->durationFrames(), 12);
  g.advance(0.2);
  EXPECT_TRUE(oldLayer.expired());
  EXPECT_NE(g.layer<MainActivity>(), nullptr) << "back in the main menu";
}

TEST(QuitPrompt, YesWithoutTheTickGivesUpTheGameAndAnyGameSavedBefore) {
  SceneDriver g([](SettingsStore& s) {
    // A game saved earlier: the flag, its board and its score. Leaving without the tick resets the
    // flag and the score but does not touch the board's text.
    s.setInt(keys::kCunDang, 1);
    s.setString(keys::kArchive, "[[1]]");
    s.setInt(keys::kDangqian, 4500);
  });
  g.startPlaying();
  g.game()->BackButtonCallback();
  // One call is enough to clear the tick, since a new prompt starts with it.
  g.game()->isCundangCallback();
  g.game()->YesCallback();
  // The fallback of 9 differs from the expected 0, so a key missing from the store fails instead
  // of passing.
  EXPECT_EQ(g.stored(keys::kCunDang, 9), 0);
  EXPECT_EQ(g.stored(keys::kDangqian, 9), 0);
  EXPECT_EQ(g.settings().getString(keys::kArchive, ""), "[[1]]") << "nothing is saved";
  EXPECT_TRUE(g.settings().dirtyKeys().empty());
  g.advance(0.3);
  EXPECT_NE(g.layer<MainActivity>(), nullptr) << "left for the main menu";
}

TEST(QuitPrompt, PointsAndCoinsStillToBeCreditedAreKeptWhenTheGameIsLeftSaved) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"00000..."});
  NewGameView& v = *g.game();
  g.tap(SceneDriver::cell(0, 0));  // 2 500 points and 5 coins
  // Three frames credit only a part, so leaving has to add what is still pending.
  g.frames(3);
  g.backKey();
  ASSERT_GT(v.probe().pendingScore, 0);
  ASSERT_GT(v.probe().pendingCoins, 0);
  v.YesCallback();
  // The part already credited and the pending rest must make the full 2 500 points, and 500 + 5 =
  // 505 coins. The tickers get no further frame before this check, so the yes button itself has to
  // pay out.
  EXPECT_EQ(g.stored(keys::kDangqian), 2500);
  EXPECT_EQ(g.stored(keys::kJinb, 500), 505);
  EXPECT_TRUE(g.settings().dirtyKeys().empty());
}

TEST(QuitPrompt, TheGuidedGameGoesStraightBackFromStepFiveOn) {
  // From either step the store ends at 7, so the step is set outright and not counted on from
  // where the guide stood. At steps 0 and 4 the key is ignored instead.
  for (int32_t step : {5, 9}) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, step); });
    g.startPlaying();
    NewGameView& v = *g.game();
    std::weak_ptr<Node> oldLayer = v.self();
    g.backKey();
    EXPECT_EQ(g.effects().back(), "music/click.mp3") << step;
    EXPECT_EQ(g.stored(keys::kJiaocheng), 7) << step;
    EXPECT_TRUE(g.settings().dirtyKeys().empty()) << step;
    EXPECT_EQ(g.findByTag(kTagQuitPrompt), nullptr) << step << ": no prompt";
    g.frames(1);
    EXPECT_NE(dynamic_cast<SlideInRightTransition*>(g.director().runningScene()), nullptr) << step;
    g.advance(0.2);
    EXPECT_TRUE(oldLayer.expired()) << step;
    EXPECT_NE(g.layer<MainActivity>(), nullptr) << step;
  }
}

}  // namespace
}  // namespace pobbly
