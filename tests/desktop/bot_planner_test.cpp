// What the bot thinks on plain boards: the groups it sees, the board a pop or a bomb leaves,
// and the choice between a big group and a pop that lowers a column near the top.
#include "host/desktop/tools/bot_planner.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "game/rules/pop.h"

namespace pobbly::bot {
namespace {

using namespace game;

// A board drawn as text, top row first.
Codes board(std::initializer_list<const char*> rowsTopFirst) {
  return boardFromRows({rowsTopFirst.begin(), rowsTopFirst.end()});
}

TEST(Planner, SeesEachGroupOfTwoOrMoreOnce) {
  Codes b = board({
      "1.......",
      "a1.2....",
      "0012.3..",
  });
  std::vector<Group> groups = poppableGroups(b);
  ASSERT_EQ(groups.size(), 2u) << "lone tiles are no groups";
  // A boxed tile joins the plain tiles of its colour; the cells come in the fill's order.
  EXPECT_EQ(groups[0].cells, (std::vector<int>{cellIndex(0, 0), cellIndex(1, 0), cellIndex(0, 1)}));
  EXPECT_EQ(groups[1].cells, (std::vector<int>{cellIndex(3, 0), cellIndex(3, 1)}));
}

TEST(Planner, TheTilesInGroupsAreTheTilesOfTheGroupsItSees) {
  // The count the board's value uses against the groups themselves, on boards of every code
  // (frozen and boxed, boxed frozen) with holes, few colours for big groups and many for pairs.
  std::mt19937 rng(17);
  for (int n = 0; n < 400; ++n) {
    const bool few = n % 2 == 0;
    Codes b;
    for (int& cell : b) {
      if (rng() % 6 == 0)
        cell = kEmpty;
      else if (few)
        cell = int(rng() % 2) + (rng() % 2 ? kBoxedOffset : 0) + (rng() % 4 == 0 ? kFrozenOffset : 0);
      else
        cell = int(rng() % kCodes);
    }
    int listed = 0;
    for (const Group& g : poppableGroups(b)) listed += static_cast<int>(g.cells.size());
    ASSERT_EQ(tilesInGroups(b), listed) << "board " << n;
  }
  Codes full;
  full.fill(0);
  for (int i = 0; i < kCells; i += 3) full[i] = kBoxedOffset;
  EXPECT_EQ(tilesInGroups(full), kCells) << "one colour, boxed or not: one group of every tile";
  EXPECT_EQ(tilesInGroups(emptyBoard()), 0);
  EXPECT_EQ(tilesInGroups(board({"0505af.1"})), 0) << "a tile and its frozen code do not match";
}

TEST(Planner, APopUnboxesBoxedTilesAndTheTilesAboveFall) {
  Codes b = board({
      "4.......",
      "3a......",
      "20......",
  });
  Codes after = afterPop(b, {cellIndex(0, 0), cellIndex(1, 0), cellIndex(1, 1)});
  EXPECT_EQ(after, board({
                       "4.......",
                       "30......",
                   }))
      << "(0,0) popped and column 0 fell one row; (1,1) lost its box and fell onto row 0";
  EXPECT_EQ(heights(after)[0], 2);
  EXPECT_EQ(tallest(after), 2);
}

TEST(Planner, NearTheTopAPopThatLowersTheTallColumnBeatsABiggerGroup) {
  struct Case {
    std::initializer_list<const char*> rows;
    int expectColumn;
    const char* why;
  };
  for (const Case& k : {
           Case{{"1.......", "1.......", "2.......", "3.......", "4.......", "3.......", "4.......", "3..2222."},
                0,
                "column 0 holds 8 tiles: the pair on top comes first"},
           Case{{"11.2222."}, 3, "on an even board the bigger group scores more"},
       }) {
    auto choice = bestPop(board(k.rows));
    ASSERT_TRUE(choice) << k.why;
    EXPECT_EQ(choice->cells.front() / kRows, k.expectColumn) << k.why;
  }
}

TEST(Planner, AMinimumSizeLeavesTheSmallerGroupsOut) {
  // A pair, which lowers the board as much, beside a group of five.
  Codes b = board({"11.22222"});
  auto five = bestPop(b, {}, {}, 5);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->size(), 5);
  EXPECT_FALSE(bestPop(b, {}, {}, 6)) << "no group of six: nothing to pop";
  EXPECT_FALSE(bestPop(board({"11.3344."}), {}, {}, 5));
}

TEST(Planner, AKeptPlanChoosesAsAFreshSearchWhateverItWasAskedBefore) {
  // Scores are kept per group as they are first needed: asking for fives first must not leave
  // the pairs unscored or scored wrong when the next look takes any group, and the tie noise
  // still decides between groups of equal worth.
  Codes b = board({"3.......", "2.4.....", "11.22222", "44.55.66"});
  PopPlan plan(b);
  struct Ask {
    std::vector<double> noise;
    int minSize;
  };
  for (const Ask& a : {Ask{{}, 5}, Ask{{}, 2}, Ask{{0.9, 0, 0, 0, 0, 0}, 2}, Ask{{0, 0, 0, 0, 0, 0.9}, 2}, Ask{{}, 6},
                       Ask{{0.5}, 5}}) {
    auto kept = plan.best(a.noise, a.minSize), fresh = bestPop(b, a.noise, {}, a.minSize);
    ASSERT_EQ(kept.has_value(), fresh.has_value()) << "min " << a.minSize;
    if (!fresh) continue;
    EXPECT_EQ(kept->cells, fresh->cells) << "min " << a.minSize;
    EXPECT_EQ(kept->value, fresh->value) << "min " << a.minSize;
  }
}

TEST(Planner, TheBombGoesWhereItLowersTheTallestColumnsAndIsTouchedOnItsCentre) {
  Codes b = board({
      "0.......",
      "1.......",
      "2.......",
      "3.......",
      "4.......",
      "0.......",
      "1......4",
      "2.....34",
      "30..1234",
  });
  auto choice = bestBombCell(b);
  ASSERT_TRUE(choice);
  int c = choice->cells.front() / kRows, r = choice->cells.front() % kRows;
  EXPECT_LE(c, 1) << "next to the full column";
  std::vector<int> block = bombBlock(b, c, r);
  EXPECT_EQ(std::set<int>(choice->cells.begin(), choice->cells.end()), std::set<int>(block.begin(), block.end()))
      << "the block around the touched tile, which comes first";
  EXPECT_EQ(tallest(afterPop(b, choice->cells)), 6) << "three tiles of column 0 go";
  EXPECT_EQ(bombBlock(b, 7, 8).size(), 0u) << "an empty corner holds no tiles to blow up";
  EXPECT_EQ(bombBlock(b, 0, 0).size(), 3u) << "a corner block is cut by the board's edges";
}

}  // namespace
}  // namespace pobbly::bot
