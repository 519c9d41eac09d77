// The bot player: it plays whole games to their end through touches and button presses,
// reports each game and the run, and its seed makes a run reproducible.
#include "host/desktop/tools/bot.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/settings_store.h"
#include "game/guide/guide_steps.h"
#include "game/menu/main_activity.h"
#include "game/shop/bonus_status.h"
#include "game/shop/prop_shop.h"
#include "game/store/keys.h"
#include "host/desktop/tools/run_session.h"
#include "host/desktop/tools/settable_clock.h"
#include "tests/desktop/headless_support.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using nlohmann::json;

// One reported game. The numbers are filled by position from the pattern's groups, so the order of
// the fields and of the groups must change together.
struct Line {
  int game, score, pops, rises, props, bought;
  double seconds;
};

std::vector<Line> gameLines(const std::string& out) {
  // The wall time is matched but not captured, because it differs between two runs of the same
  // seed. A report line that no longer fits the pattern is skipped, and the tests notice by the
  // number of games found.
  static const std::regex line(
      R"(game (\d+): score (\d+), pops (\d+), rises (\d+), props used (\d+), props bought (\d+), ([0-9.]+) s game time, [0-9.]+ s wall)");
  std::vector<Line> lines;
  for (std::sregex_iterator i(out.begin(), out.end(), line), end; i != end; ++i) {
    const auto& m = *i;
    lines.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                     std::stoi(m[6]), std::stod(m[7])});
  }
  return lines;
}

TEST(Bot, PlaysWholeGamesReportsThemAndPlaysTheSameGamesForTheSameSeed) {
  TempDir dir;
  CommandLine cl = test::headless();
  cl.autoplay = true;
  cl.games = 2;
  cl.seed = 3;
  cl.dump = dir.file("first.json");
  auto first = test::run(cl);
  ASSERT_EQ(first.code, 0) << first.err;

  std::vector<Line> games = gameLines(first.out);
  ASSERT_EQ(games.size(), 2u) << first.out;
  int props = 0;
  for (const Line& g : games) {
    EXPECT_GT(g.pops, 20) << "game " << g.game;
    EXPECT_GT(g.score, 0);
    EXPECT_GT(g.rises, 5) << "a game that ends by rising rows, not at once";
    EXPECT_GT(g.seconds, 2.8 + 4.0 * g.rises * 0.7);
    props += g.props;
  }
  EXPECT_GT(props, 0) << "the stack neared the top and the bot used props";
  EXPECT_NE(first.out.find("summary: 2 games"), std::string::npos) << first.out;

  json d = test::readJson(cl.dump);
  EXPECT_EQ(d["board"]["gameState"], 5) << "the run ends as the last game ends";
  EXPECT_EQ(d["settings"]["NowNum"], games.back().score);
  EXPECT_EQ(d["settings"]["maxNum"], std::max(games[0].score, games[1].score));

  cl.dump = dir.file("again.json");
  auto again = test::run(cl);
  ASSERT_EQ(again.code, 0) << again.err;
  std::vector<Line> repeat = gameLines(again.out);
  ASSERT_EQ(repeat.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(repeat[i].score, games[i].score);
    EXPECT_EQ(repeat[i].pops, games[i].pops);
    EXPECT_EQ(repeat[i].seconds, games[i].seconds);
  }
  EXPECT_EQ(test::readText(dir.file("again.json")), test::readText(dir.file("first.json")));

  cl.games = 1;
  cl.seed = 4;
  cl.dump.clear();
  auto other = test::run(cl);
  ASSERT_EQ(other.code, 0) << other.err;
  std::vector<Line> otherGames = gameLines(other.out);
  ASSERT_EQ(otherGames.size(), 1u);
  EXPECT_NE(otherGames[0].score, games[0].score) << "another seed, another clock, another game";
}

// A bot run stepped here frame by frame, from a store given before the launch, so a test can
// watch the store between frames.
class BotRun {
 public:
  BotRun(int games, uint64_t seed, const std::function<void(SettingsStore&)>& given) {
    CommandLine cl = test::headless();
    cl.autoplay = true;
    cl.games = games;
    cl.seed = seed;
    std::string error;
    int code = 0;
    session_ = RunSession::open(cl, error, code);
    EXPECT_TRUE(session_) << error;
    Director& d = session_->director();
    // Plain games: the shop waits for the end of the first-play guide.
    bot_ = std::make_unique<Bot>(d, *session_->settableClock(),
                                 BotOptions{.games = games, .seed = seed, .skipGuide = true, .clockAt = std::nullopt});
    bot_->prepare();
    given(d.settings());
    d.settings().flush();
    session_->beforeLaunch();
    backend_ = std::make_unique<HeadlessBackend>(d, session_->application());
    EXPECT_TRUE(backend_->start());
  }
  ~BotRun() { session_->director().end(); }
  Director& director() { return session_->director(); }
  Bot& bot() { return *bot_; }
  // One decision and one frame; false once the bot has played its games.
  bool step() {
    if (bot_->finished() || director().hasEnded()) return false;
    bot_->act();
    backend_->runFrames(1);
    return true;
  }
  bool inMainMenu() {
    Scene* s = director().currentScene();
    if (!s) return false;
    for (auto& c : s->children())
      if (dynamic_cast<MainActivity*>(c.get())) return true;
    return false;
  }

 private:
  std::unique_ptr<RunSession> session_;
  std::unique_ptr<Bot> bot_;
  std::unique_ptr<HeadlessBackend> backend_;
};

struct Holdings {
  int32_t coins, status;
  int32_t owned[3];  // in the order of kPropOffers
  static Holdings of(SettingsStore& s) {
    Holdings h{s.getInt(keys::kJinb, keys::kJinbDefault), s.getInt(keys::kZhuangtai, 0), {}};
    for (int i = 0; i < 3; ++i) h.owned[i] = s.getInt(kPropOffers[i].key, keys::kPropCountDefault);
    return h;
  }
};

TEST(Bot, BuysAUsedUpPropWhenItIsNeededAndAChestInTheMainMenuAndReportsWhatItPaid) {
  // Rich and without props: each prop must be bought before it is used.
  BotRun run(2, 3, [](SettingsStore& s) {
    s.setInt(keys::kJinb, 6000);
    for (const PropOffer& o : kPropOffers) s.setInt(o.key, 0);
  });
  SettingsStore& store = run.director().settings();
  Holdings before = Holdings::of(store);
  int props = 0, chests = 0, chestsFromTheMenu = 0;
  int64_t spent = 0;
  while (run.step()) {
    Holdings now = Holdings::of(store);
    if (now.coins < before.coins) {
      // Every fall of the balance is one purchase at its price.
      int32_t paid = before.coins - now.coins;
      spent += paid;
      int boughtProp = -1;
      for (int i = 0; i < 3; ++i)
        if (now.owned[i] == before.owned[i] + 1) boughtProp = i;
      if (boughtProp >= 0) {
        ++props;
        EXPECT_EQ(paid, kPropOffers[boughtProp].price) << kPropOffers[boughtProp].key;
        EXPECT_EQ(before.owned[boughtProp], 0) << "bought only once used up: " << kPropOffers[boughtProp].key;
      } else {
        ++chests;
        EXPECT_EQ(paid, shop::kChestPrice);
        EXPECT_EQ(before.status, 0) << "a chest while holding a status wastes it";
        EXPECT_NE(now.status, 0);
        EXPECT_GE(now.coins, 600) << "a chest leaves enough for the dearest prop";
        chestsFromTheMenu += run.inMainMenu();
      }
    }
    before = now;
  }
  ASSERT_TRUE(run.bot().finished());
  EXPECT_GT(props, 0);
  // One at the first main menu, one after the first game (which clears the status) by going
  // back to the main menu instead of playing again.
  EXPECT_EQ(chests, 2);
  EXPECT_EQ(chestsFromTheMenu, chests);

  int reportedProps = 0, reportedChests = 0, used = 0;
  int64_t reportedSpent = 0;
  for (const BotGame& g : run.bot().games()) {
    reportedProps += g.propsBought;
    reportedChests += g.chestsBought;
    reportedSpent += g.coinsSpent;
    used += g.propsUsed;
  }
  EXPECT_EQ(reportedProps, props);
  EXPECT_EQ(reportedChests, chests);
  EXPECT_EQ(reportedSpent, spent);
  EXPECT_EQ(used, props) << "what it bought it used";
  std::string summary = Bot::summary(run.bot().games(), 1, 1);
  EXPECT_NE(summary.find("props bought " + std::to_string(props) + "; chests bought " + std::to_string(chests) +
                         "; coins spent " + std::to_string(spent) + ";"),
            std::string::npos)
      << summary;
}

TEST(Bot, BuysAChestOnlyWithCoinsToSpareAndNoStatusHeld) {
  struct Case {
    int32_t coins, status;
    bool buys;
  } cases[] = {
      {799, 0, false},   // a chest would leave less than the air strike's price
      {800, 0, true},    // ... and here exactly that
      {5000, 3, false},  // a status held: a chest would only replace it
  };
  for (const Case& k : cases) {
    BotRun run(1, 5, [&](SettingsStore& s) {
      s.setInt(keys::kJinb, k.coins);
      s.setInt(keys::kZhuangtai, k.status);
    });
    // Up to the game screen: the first main menu is behind the bot.
    while (run.step() && (run.inMainMenu() || run.director().frameIndex() < 300)) {
    }
    SettingsStore& s = run.director().settings();
    EXPECT_EQ(s.getInt(keys::kJinb, 0), k.buys ? k.coins - shop::kChestPrice : k.coins) << k.coins;
    EXPECT_EQ(s.getInt(keys::kZhuangtai, 0) != k.status, k.buys) << k.coins;
  }
}

// The bot on a fresh installation, in this process: every step the guide stores, in order,
// and the prop counts when the guide is complete.
struct GuideRun {
  std::vector<int32_t> steps;
  int32_t counts[3] = {};  // bombs, air strikes, ices when the guide was complete
  size_t games = 0;
};

GuideRun runBot(bool skipGuide) {
  test::SceneDriver g(test::SceneDriver::FreshInstall{});
  SettableClock clock(1700000000);
  Bot bot(g.director(), clock, BotOptions{.games = 1, .seed = 5, .skipGuide = skipGuide, .clockAt = std::nullopt});
  bot.prepare();
  g.boot();
  GuideRun run;
  constexpr int kFrameLimit = 60 * 60 * 30;
  for (int i = 0; i < kFrameLimit && !bot.finished(); ++i) {
    int32_t step = g.stored(keys::kJiaocheng);
    if (run.steps.empty() || run.steps.back() != step) {
      run.steps.push_back(step);
      if (step == guide::kComplete) {
        int k = 0;
        for (const char* key : {keys::kBombCount, keys::kAirCount, keys::kFreezeCount})
          run.counts[k++] = g.stored(key, keys::kPropCountDefault);
      }
    }
    bot.act();
    g.frames(1);
  }
  run.games = bot.games().size();
  return run;
}

TEST(Bot, PlaysThroughTheGuideByTouchesThenPlaysItsGamesAndSkipsItOnRequest) {
  GuideRun guided = runBot(false);
  EXPECT_EQ(guided.steps, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, guide::kComplete}));
  EXPECT_EQ(guided.counts[0], keys::kPropCountDefault) << "the guided bomb is free";
  EXPECT_EQ(guided.counts[1], keys::kPropCountDefault) << "the guided air strike is free";
  EXPECT_EQ(guided.counts[2], keys::kPropCountDefault) << "the guided ice is free";
  EXPECT_EQ(guided.games, 1u) << "and then a whole game";

  GuideRun skipped = runBot(true);
  EXPECT_EQ(skipped.steps, (std::vector<int32_t>{guide::kComplete}));
  EXPECT_EQ(skipped.games, 1u);
}

TEST(Bot, SummaryGivesMeanMedianMaxAndSpeed) {
  std::vector<BotGame> games(4);
  int32_t scores[] = {400, 1000, 100, 700};
  for (int i = 0; i < 4; ++i) {
    games[i].score = scores[i];
    games[i].gameSeconds = 10.0 * (i + 1);
    games[i].propsBought = i;
    games[i].chestsBought = i % 2;
    games[i].coinsSpent = 150 * i + 200 * (i % 2);
  }
  EXPECT_EQ(Bot::summary(games, 120, 0.5),
            "summary: 4 games, score mean 550, median 550, max 1000; mean length 25.0 s; props bought 6; chests "
            "bought 2; coins spent 1300; simulated 120.0 s in 0.50 s wall (240x real time)");
  games.pop_back();
  EXPECT_NE(Bot::summary(games, 60, 1).find("median 400,"), std::string::npos);
}

}  // namespace
}  // namespace pobbly
