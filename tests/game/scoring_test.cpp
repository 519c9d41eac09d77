// Points, the score ticker, praise, coins, super mode and the bonus status.
#include "game/rules/scoring.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// A board whose bottom row holds a group of n tiles of colour 0 (n <= 8, more go up column 0)
// and nothing else that matches.
void groupOf(SceneDriver& g, int n) {
  // The rows run from the top down, so index kRows - 1 is the bottom row.
  std::vector<std::string> rows(kRows, std::string(kColumns, '.'));
  for (int i = 0; i < n; ++i) {
    // The ninth tile, i = 8, goes to the row just above the bottom, and the following ones climb
    // column 0 from there. For n = 10 the group is the full bottom row plus two tiles above its
    // left end. Column 0 is full at n = 16, the largest group that fits.
    if (i < kColumns)
      rows[kRows - 1][i] = '0';
    else
      rows[kRows - 1 - (i - kColumns + 1)][0] = '0';
  }
  g.game()->loadBoard(boardFromRows({rows.begin(), rows.end()}));
}

TEST(Score, PopsScoreNSquaredTimesAHundredCreditedAHundredAFrame) {
  struct Case {
    int n;
    int32_t points;
  };
  for (Case k : {Case{2, 400}, Case{3, 900}, Case{10, 10000}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    groupOf(g, k.n);
    g.tap(SceneDriver::cell(0, 0));
    // The whole amount is pending as soon as the finger lifts. The stored score only follows frame
    // by frame.
    EXPECT_EQ(g.game()->probe().pendingScore, k.points) << k.n;
    // The ticker starts on the frame after the release and credits 100 points a frame.
    g.frames(k.points / 100 - 1);
    // For 400 points, 3 frames have run and 300 are stored. The frame after this completes the
    // sum, which fixes the rate to the exact frame.
    EXPECT_EQ(g.stored(keys::kDangqian), k.points - 100) << k.n;
    g.frames(1);
    EXPECT_EQ(g.stored(keys::kDangqian), k.points) << k.n;
    auto* label = dynamic_cast<LabelAtlas*>(g.game()->controlPanel()->getChildByTag(kTagScoreLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), std::to_string(k.points));
    EXPECT_EQ(label->position(), Vec2(240, 755));
    // The ticker is given two frames beyond the last credit to find nothing pending and unschedule
    // itself. The score must not move in them.
    g.frames(2);
    EXPECT_FALSE(g.game()->isScheduled("UpdateScore")) << "the ticker stops itself";
    EXPECT_EQ(g.stored(keys::kDangqian), k.points);
  }
}

TEST(Score, APopWhileTheTickerCreditsAddsToWhatIsPending) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  // The upper pair is tapped first, so the lower pair stays where it is and can be tapped at row 0
  // afterwards.
  g.setBoard({"11......", "00......"});
  g.tap(SceneDriver::cell(0, 1));  // 400
  g.advance(0.2);
  g.tap(SceneDriver::cell(0, 0));  // 400 more while the first is still being credited
  g.advance(2.0);
  EXPECT_EQ(g.stored(keys::kDangqian), 800) << "no earned point is lost";
}

TEST(Praise, PictureAndCoinsByGroupSize) {
  struct Case {
    int n;
    const char* picture;
    int coins;
    int coinsDoubled;
  };
  // Praise starts at four tiles and coins at five. From seven tiles on the reward stays the same,
  // so a group of twelve earns no more than one of seven.
  for (Case k : {Case{3, nullptr, 0, 0}, Case{4, "UI/Nice.png", 0, 0}, Case{5, "UI/ShuaiQi.png", 5, 10},
                 Case{6, "UI/NiuB.png", 7, 14}, Case{7, "UI/TianC.png", 10, 20}, Case{12, "UI/TianC.png", 10, 20}}) {
    // Status 5 doubles the coins and status 0 leaves them alone. The picture must be the same
    // under both.
    for (int32_t status : {0, 5}) {
      SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kZhuangtai, status); });
      g.startPlaying();
      g.holdRows();
      groupOf(g, k.n);
      g.tap(SceneDriver::cell(0, 0));
      Node* praise = g.game()->getChildByTag(kTagPraise);
      EXPECT_EQ(praise ? praise->shows() : "", k.picture ? k.picture : "") << k.n;
      int coins = status == 5 ? k.coinsDoubled : k.coins;
      // One second covers both things checked next: coins are paid one a frame, so even 20 of them
      // are in by then, and the picture has just gone.
      g.advance(1.0);
      EXPECT_EQ(g.stored(keys::kJinb, 500), 500 + coins) << k.n << " status " << status;
      EXPECT_EQ(g.game()->getChildByTag(kTagPraise), nullptr) << "the picture goes after 1 s";
    }
  }
}

TEST(Praise, SitsBesideTheReleasingTouchToTheLeftFromTheMiddleOn) {
  struct Case {
    Vec2 release;
    Vec2 picture;
  };
  // The picture appears 70 points above the release and 70 to one side. At x = 240 it goes left to
  // 170, at x = 239 right to 309, so 240 already belongs to the right half.
  for (Case k : {Case{{240, 300}, {170, 370}}, Case{{239, 300}, {309, 370}}, Case{{400, 100}, {330, 170}}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    groupOf(g, 4);
    // The press lands on the group but the release is elsewhere, which shows that the picture
    // follows the release and not the tile. Four tiles are the smallest group that gets a picture.
    g.fingerDown(SceneDriver::cell(0, 0));
    g.fingerUp(k.release);
    Node* praise = g.game()->getChildByTag(kTagPraise);
    ASSERT_NE(praise, nullptr);
    EXPECT_EQ(praise->position(), k.picture) << k.release.x;
  }
}

TEST(Coins, ArePaidOnePerFrame) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  groupOf(g, 5);
  g.tap(SceneDriver::cell(0, 0));
  for (int i = 1; i <= 5; ++i) {
    g.frames(1);
    EXPECT_EQ(g.stored(keys::kJinb, 500), 500 + i);
  }
  // The extra frames show that the payment stops after the five coins of this group.
  g.frames(3);
  EXPECT_EQ(g.stored(keys::kJinb, 500), 505);
}

TEST(SuperMode, StartsPastEightyAndItsOwnPopScoresDouble) {
  struct Case {
    int before;
    int n;
    bool super;
    int32_t points;
    int left;
  };
  // The popped tiles are added to the progress, and super mode starts only above 80. 78 + 2 = 80
  // is not enough. 79 + 2 = 81 starts it, keeps the 1 past eighty as progress and doubles the 400
  // points of that same pop to 800.
  for (Case k : {Case{78, 2, false, 400, 80}, Case{79, 2, true, 800, 1}, Case{0, 10, false, 10000, 10}}) {
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    g.game()->setCounts({.superProgress = k.before});
    groupOf(g, k.n);
    g.tap(SceneDriver::cell(0, 0));
    NewGameView& v = *g.game();
    EXPECT_EQ(v.probe().gameState == Super, k.super) << k.before;
    EXPECT_EQ(v.probe().pendingScore, k.points) << k.before;
    EXPECT_EQ(v.probe().superProgress, k.left);
    EXPECT_EQ(v.getChildByTag(kTagSuperAnimation) != nullptr, k.super);
  }
}

TEST(SuperMode, LastsSixSecondsThenSevenAndEndsEarlierWithARise) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.game()->setCounts({.superProgress = 80});
  groupOf(g, 2);
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_EQ(g.game()->probe().gameState, Super);
  // This stops one frame short of six seconds, so that the next single frame must end the mode.
  g.advance(6.0 - 1.0 / 60);
  EXPECT_EQ(g.game()->probe().gameState, Super);
  g.frames(1);
  EXPECT_EQ(g.game()->probe().gameState, Playing);
  EXPECT_EQ(g.game()->getChildByTag(kTagSuperAnimation), nullptr);
  // The second super mode of the game; a row rise sets Playing before its timer.
  g.game()->setCounts({.superProgress = 80});
  // The progress is back at 80, so this pair brings it to 82 and starts super mode again.
  groupOf(g, 2);
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_EQ(g.game()->probe().gameState, Super);
  EXPECT_EQ(g.game()->probe().superCount, 2);
  g.game()->UpMove();
  EXPECT_EQ(g.game()->probe().gameState, Playing) << "a rise ends super mode";
  EXPECT_NE(g.game()->getChildByTag(kTagSuperAnimation), nullptr) << "its animation stays until its timer";
}

TEST(FinalScore, BonusStatusAddsItsPercentage) {
  struct Case {
    int32_t score, status, final;
  };
  // Status 1 to 4 adds 5, 10, 15 or 20 per cent: 12300 at status 1 gains 615, and 1900 at status 3
  // gains 285. Status 0 and 5 add nothing to the score.
  for (Case k : {Case{12300, 1, 12915}, Case{1900, 3, 2185}, Case{1000, 2, 1100}, Case{1000, 4, 1200},
                 Case{12300, 5, 12300}, Case{12300, 0, 12300}, Case{0, 4, 0}}) {
    EXPECT_EQ(finalScoreFor(k.score, k.status), k.final) << k.score << " at status " << k.status;
  }
  // Double precision gives the exact percentage for every multiple of 100 a game can reach.
  for (int32_t score = 0; score <= 2'000'000; score += 100)
    for (int32_t status = 1; status <= 4; ++status)
      ASSERT_EQ(finalScoreFor(score, status), score + score / 100 * 5 * status) << score << " " << status;
}

// Every sum of points, coins and counts stops at the largest int32_t: a stored score or coin
// balance near it (or one a continued game brings) never wraps to a negative number, and the
// sanitizer build sees no overflow on any of these paths.
TEST(Sums, SaturateAtTheLargestIntOnEveryPath) {
  // It is static so that the lambdas below can hand it to EXPECT_EQ, which takes references,
  // without capturing it.
  static constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    int32_t score, coins, status;  // stored before the game
    std::function<void(SceneDriver&)> play;
    int32_t wantScore, wantCoins;
  };
  const Case cases[] = {
      {"the ticker credits a pop", kMax - 50, 0, 0,
       [](SceneDriver& g) {
         // Seven tiles earn 4900 points and 10 coins. Sixty frames are enough for the 49 credits
         // of 100, and the first of them already passes the limit.
         groupOf(g, 7);
         g.tap(SceneDriver::cell(0, 0));
         g.frames(60);
       },
       kMax, 10},
      {"coins are paid one a frame", 0, kMax - 2, 0,
       [](SceneDriver& g) {
         // Two coins reach the limit and the other eight must leave the balance there.
         groupOf(g, 7);
         g.tap(SceneDriver::cell(0, 0));
         g.frames(60);
       },
       4900, kMax},
      {"pending points and coins are credited at once", kMax - 100, kMax - 1, 0,
       [](SceneDriver& g) {
         g.game()->setCounts({.pendingScore = kMax, .pendingCoins = kMax});
         g.game()->creditPendingCounts();
       },
       kMax, kMax},
      {"the final score with its bonus", kMax - 1000, 0, 4,
       [](SceneDriver& g) {
         // Crediting the pending points fills the score to the limit, and the 20 per cent of
         // status 4 then has no room left.
         g.game()->setCounts({.pendingScore = kMax});
         g.game()->gameOver();
       },
       kMax, 0},
      {"a pop adds to points still pending", 0, 0, 0,
       [](SceneDriver& g) {
         // Both pending counts are a few short of the limit, so the 4900 points and 10 coins of
         // the next pop overrun them before anything is credited.
         g.game()->setCounts({.pendingScore = kMax - 10, .pendingCoins = kMax - 1});
         groupOf(g, 7);
         g.tap(SceneDriver::cell(0, 0));
         EXPECT_EQ(g.game()->probe().pendingScore, kMax);
         EXPECT_EQ(g.game()->probe().pendingCoins, kMax);
         // Five more tiles on a progress three short of the limit would wrap if simply added.
         g.game()->setCounts({.superProgress = kMax - 3});
         groupOf(g, 5);
         g.tap(SceneDriver::cell(0, 0));
         EXPECT_GE(g.game()->probe().superProgress, 0) << "the count of popped tiles never wraps";
       },
       -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SceneDriver g;
    g.settings().setInt(keys::kDangqian, k.score);
    g.settings().setInt(keys::kJinb, k.coins);
    g.settings().setInt(keys::kZhuangtai, k.status);
    g.startPlaying();
    g.holdRows();
    // The score is set again after the start, so that play begins from the value of the case
    // whatever starting the game did to it.
    g.settings().setInt(keys::kDangqian, k.score);
    k.play(g);
    // A negative expectation means that the case makes its own checks inside play and the stored
    // value isn't compared.
    if (k.wantScore >= 0) {
      EXPECT_EQ(g.stored(keys::kDangqian), k.wantScore);
    }
    if (k.wantCoins >= 0) {
      EXPECT_EQ(g.stored(keys::kJinb), k.wantCoins);
    }
  }
  EXPECT_EQ(finalScoreFor(kMax, 4), kMax);
  // Five per cent more would be 2,205,000,000, above the limit of 2,147,483,647. The line after
  // this checks that the sum is held at the lower end as well.
  EXPECT_EQ(finalScoreFor(2'100'000'000, 1), kMax);
  EXPECT_EQ(saturatingAdd(std::numeric_limits<int32_t>::min(), -1), std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace pobbly
