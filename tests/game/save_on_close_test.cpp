// Ending the application from outside (the window closed, a signal) keeps a game in play as the
// quit prompt's yes keeps it with the tick, and the next start continues it; where no game is
// in play nothing is written.
#include "game/app/save_on_close.h"

#include <gtest/gtest.h>

#include "engine/services/settings_store.h"
#include "game/store/saved_game.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

TEST(SaveOnClose, TheGameInPlayIsSavedWithItsOwedPointsAndTheNextStartContinuesIt) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"4.......", "3.......", "00000122"});
  NewGameView& v = *g.game();
  g.tap(SceneDriver::cell(0, 0));  // five 0s: 2 500 points and 5 coins, still on the tickers
  g.frames(3);
  ASSERT_GT(v.probe().pendingScore, 0);
  std::vector<std::string> board = g.boardText();

  g.entry->application()->applicationWillTerminate();
  EXPECT_EQ(g.stored(keys::kCunDang), 1);
  EXPECT_EQ(g.stored(keys::kDangqian), 2500);
  EXPECT_EQ(g.stored(keys::kJinb, keys::kJinbDefault), keys::kJinbDefault + 5);
  EXPECT_TRUE(g.settings().dirtyKeys().empty()) << "flushed";
  EXPECT_EQ(restoreBoard(g.settings().getString(keys::kArchive, "")), v.probe().codes);

  SceneDriver next([&](SettingsStore& s) { SceneDriver::copyStore(g.settings(), s); });
  next.startPlaying();
  EXPECT_EQ(next.stored(keys::kEnter), keys::kEnterContinue);
  EXPECT_EQ(next.boardText(), board);
  EXPECT_EQ(next.stored(keys::kDangqian), 2500);
}

// The phone saves when its activity stops and the player may come back: the save holds the
// points and coins the tickers still owed, and the game that goes on is step for step the game
// a twin that was never saved plays.
TEST(SaveOnClose, AGameThatGoesOnAfterItsSaveIsTheGameItWouldHaveBeen) {
  auto start = [](SceneDriver& g) {
    g.startPlaying();
    g.holdRows();
    g.setBoard({"4.......", "3.......", "00000122"});
    g.tap(SceneDriver::cell(0, 0));  // five 0s: 2 500 points and 5 coins, still on the tickers
    g.frames(3);
  };
  SceneDriver saved, twin;
  start(saved);
  start(twin);
  const GameProbe before = saved.game()->probe();
  ASSERT_GT(before.pendingScore, 0);
  ASSERT_GT(before.pendingCoins, 0);
  const int32_t score = saved.stored(keys::kDangqian), coins = saved.stored(keys::kJinb, keys::kJinbDefault);
  const int flushes = saved.settings().flushCount();

  EXPECT_TRUE(saveGameInPlay(saved.director(), AfterSave::GoesOn));
  EXPECT_EQ(saved.settings().flushCount(), flushes + 1) << "the save is flushed";
  EXPECT_EQ(saved.stored(keys::kCunDang), 1);
  EXPECT_EQ(restoreBoard(saved.settings().getString(keys::kArchive, "")), before.codes);
  // What the game in play holds is as it was: the owed counts are still owed, the store
  // holds what the tickers credited so far (to be flushed by their next step).
  EXPECT_EQ(saved.game()->probe().pendingScore, before.pendingScore);
  EXPECT_EQ(saved.game()->probe().pendingCoins, before.pendingCoins);
  EXPECT_EQ(saved.stored(keys::kDangqian), score);
  EXPECT_EQ(saved.stored(keys::kJinb, keys::kJinbDefault), coins);

  for (int step = 0; step < 40; ++step) {
    saved.frames(1);
    twin.frames(1);
    ASSERT_EQ(saved.stored(keys::kDangqian), twin.stored(keys::kDangqian)) << "frame " << step;
    ASSERT_EQ(saved.stored(keys::kJinb, keys::kJinbDefault), twin.stored(keys::kJinb, keys::kJinbDefault))
        << "frame " << step;
    ASSERT_EQ(saved.game()->probe().pendingScore, twin.game()->probe().pendingScore) << "frame " << step;
  }
  EXPECT_EQ(saved.stored(keys::kDangqian), 2500) << "every owed point reached the game once";
  EXPECT_EQ(saved.stored(keys::kJinb, keys::kJinbDefault), keys::kJinbDefault + 5);
  EXPECT_EQ(saved.boardText(), twin.boardText());
  EXPECT_TRUE(saved.settings().dirtyKeys().empty()) << "the tickers' steps flushed the store again";

  // Where nothing is owed, the save changes no count of the game either.
  EXPECT_TRUE(saveGameInPlay(saved.director(), AfterSave::GoesOn));
  EXPECT_TRUE(saved.settings().dirtyKeys().empty());
  EXPECT_EQ(saved.stored(keys::kDangqian), 2500);
}

TEST(SaveOnClose, KeepsTheGameBehindTheQuitPromptEvenWithTheTickRemoved) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"12......"});
  g.backKey();
  g.game()->isCundangCallback();  // the player has not pressed yes or no yet
  EXPECT_TRUE(saveGameInPlay(g.director()));
  EXPECT_EQ(g.stored(keys::kCunDang), 1);
  EXPECT_EQ(restoreBoard(g.settings().getString(keys::kArchive, "")), g.game()->probe().codes);
}

TEST(SaveOnClose, WritesNothingWhereNoGameIsInPlay) {
  struct Case {
    const char* what;
    int32_t guide;
    std::function<void(SceneDriver&)> reach;
  };
  const Case cases[] = {
      {"countdown", 20, [](SceneDriver& g) { g.boot(); }},
      {"game over", 20,
       [](SceneDriver& g) {
         g.startPlaying();
         g.setBoard({"1......."});
         g.game()->gameOver();
       }},
      {"guided first game", 6, [](SceneDriver& g) { g.startPlaying(); }},
      {"scene change under way", 20,
       [](SceneDriver& g) {
         g.startPlaying();
         g.backKey();
         g.game()->YesCallback();
         g.frames(1);
       }},
  };
  for (const Case& c : cases) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, c.guide); });
    c.reach(g);
    auto before = g.settings().values();
    EXPECT_FALSE(saveGameInPlay(g.director())) << c.what;
    EXPECT_EQ(g.settings().values(), before) << c.what;
  }
}

}  // namespace
}  // namespace pobbly
