// The bot player: it plays whole games to their end through touches and button presses,
// reports each game and the run, and its seed makes a run reproducible.
#include "host/desktop/bot.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/desktop/headless_support.h"

namespace pobbly {
namespace {

using nlohmann::json;
using test::Scratch;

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
  Scratch dir;
  CommandLine cl = test::headless();
  cl.autoplay = true;
  cl.games = 2;
  cl.seed = 3;
  cl.dump = dir.path("first.json");
  auto first = test::run(cl);
  ASSERT_EQ(first.code, 0) << first.err;

  std::vector<Line> games = gameLines(first.out);
  ASSERT_EQ(games.size(), 2u) << first.out;
  int props = 0;
  for (const Line& g : games) {
    EXPECT_GT(g.pops, 20) << "game " << g.game;
    EXPECT_GT(g.score, 0);
    EXPECT_GT(g.rises, 5) << "a game that ends by rising rows, not at once";
    // The lower bound grows with the rises: a game with 6 rises must last more than 2.8 + 4.0 * 6
    // * 0.7 = 19.6 s.
    EXPECT_GT(g.seconds, 2.8 + 4.0 * g.rises * 0.7);
    props += g.props;
  }
  EXPECT_GT(props, 0) << "the stack neared the top and the bot used props";
  EXPECT_NE(first.out.find("summary: 2 games"), std::string::npos) << first.out;

  json d = test::readJson(cl.dump);
  EXPECT_EQ(d["board"]["gameState"], 5) << "the run ends as the last game ends";
  // NowNum follows the last game while maxNum keeps the better of the two, so the pair shows that
  // the best score is not simply overwritten.
  EXPECT_EQ(d["settings"]["NowNum"], games.back().score);
  EXPECT_EQ(d["settings"]["maxNum"], std::max(games[0].score, games[1].score));

  // Only the dump's path changes, so seed and number of games are the same as in the first run.
  cl.dump = dir.path("again.json");
  auto again = test::run(cl);
  ASSERT_EQ(again.code, 0) << again.err;
  std::vector<Line> repeat = gameLines(again.out);
  ASSERT_EQ(repeat.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(repeat[i].score, games[i].score);
    EXPECT_EQ(repeat[i].pops, games[i].pops);
    // Exact comparison of doubles is fine here, as both are parsed from printed text.
    EXPECT_EQ(repeat[i].seconds, games[i].seconds);
  }
  EXPECT_EQ(test::readText(dir.path("again.json")), test::readText(dir.path("first.json")));

  cl.games = 1;
  cl.seed = 4;
  cl.dump.clear();
  auto other = test::run(cl);
  ASSERT_EQ(other.code, 0) << other.err;
  std::vector<Line> otherGames = gameLines(other.out);
  ASSERT_EQ(otherGames.size(), 1u);
  EXPECT_NE(otherGames[0].score, games[0].score) << "another seed, another clock, another game";
}

TEST(Bot, SummaryGivesMeanMedianMaxAndSpeed) {
  std::vector<BotGame> games(4);
  int32_t scores[] = {400, 1000, 100, 700};
  for (int i = 0; i < 4; ++i) {
    games[i].score = scores[i];
    games[i].gameSeconds = 10.0 * (i + 1);
    games[i].propsBought = i;
  }
  // Sorted, the scores are 100, 400, 700 and 1000, so the median is (400 + 700) / 2 = 550, and the
  // mean is 2200 / 4 = 550. The lengths 10 to 40 average 25, the props add up to 0 + 1 + 2 + 3 =
  // 6, and 120 / 0.5 gives 240x.
  EXPECT_EQ(Bot::summary(games, 120, 0.5),
            "summary: 4 games, score mean 550, median 550, max 1000; mean length 25.0 s; props bought 6; simulated "
            "120.0 s in 0.50 s wall (240x real time)");
  // Without the 700 the scores are 400, 1000 and 100. The middle one in sorted order is 400 but in
  // the given order 1000, so this also shows that the median sorts.
  games.pop_back();
  EXPECT_NE(Bot::summary(games, 60, 1).find("median 400,"), std::string::npos);
}

}  // namespace
}  // namespace pobbly
