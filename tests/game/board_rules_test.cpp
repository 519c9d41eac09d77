// The board's rules on plain boards: the fill, its order, the falls, the colour table.
#include <gtest/gtest.h>

#include "game/board/board_rules.h"

namespace pobbly::game {
namespace {

// A board drawn as text, top row first: '.' empty, digits and letters a-j for codes 10-19.
Codes board(std::initializer_list<const char*> rowsTopFirst) {
  // Cells not named by a digit or a letter a-j keep the kEmpty written here, so '.' needs no
  // branch of its own.
  Codes codes;
  codes.fill(kEmpty);
  // The first string is the highest row: with five strings r starts at 4 and the last string lands
  // in row 0, the bottom of the board.
  int r = static_cast<int>(rowsTopFirst.size()) - 1;
  for (const char* row : rowsTopFirst) {
    // The loop also ends at the terminator, so a short string leaves the cells to its right empty,
    // and text past kColumns is ignored.
    for (int c = 0; c < kColumns && row[c]; ++c) {
      char ch = row[c];
      if (ch >= '0' && ch <= '9') codes[cellIndex(c, r)] = ch - '0';
      if (ch >= 'a' && ch <= 'j') codes[cellIndex(c, r)] = 10 + (ch - 'a');
    }
    --r;
  }
  return codes;
}

TEST(Fill, VisitsLeftRightUpDownDepthFirst) {
  // From (1,0) the fill goes left to (0,0), up to (0,1), right along the top row and down to
  // (2,0) before (1,0) ever tries its own right-hand neighbour.
  Codes codes = board({
      "111.....",
      "111.....",
  });
  Marks marks{};
  // The start cell is column 1, row 0. The returned vector lists cells in the order they were
  // visited, so comparing it whole pins the order as well as the members.
  std::vector<int> order = fillGroup(codes, marks, 1, 0);
  std::vector<int> expected = {cellIndex(1, 0), cellIndex(0, 0), cellIndex(0, 1), cellIndex(1, 1),
                               cellIndex(2, 1), cellIndex(2, 0)};
  EXPECT_EQ(order, expected);
  for (int i : expected) EXPECT_EQ(marks[i], 1);
}

// Each size follows from the codes: "0a0" is 0, 10, 0 and joins, as 10 is the boxed form of colour
// 0. In "0a10" the 1 stops the fill after two cells. "5f" is 5 and 15, which join, while 0 and 5
// do not.
TEST(Fill, GroupRules) {
  struct Case {
    const char* name;
    Codes codes;
    int c, r;
    size_t size;
  };
  const Case cases[] = {
      {"lone tile", board({"01......"}), 0, 0, 1},
      {"plain and boxed of one colour join", board({"0a0....."}), 0, 0, 3},
      {"another colour breaks the line", board({"0a10...."}), 0, 0, 2},
      {"diagonals never join", board({"0.......", ".0......"}), 1, 0, 1},
      {"frozen and plain never meet", board({"05......"}), 0, 0, 1},
      {"frozen boxed joins frozen", board({"5f......"}), 0, 0, 2},
      {"boxed tiles of one colour join", board({"aa......"}), 1, 0, 2},
      {"a whole board of one colour", board({"00000000", "00000000", "00000000", "00000000", "00000000",
                                              "00000000", "00000000", "00000000", "00000000"}),
       3, 4, 72},
  };
  for (const Case& k : cases) {
    // The fill writes into the marks, so each case starts from a zeroed array and cannot see cells
    // marked by the case before.
    Marks marks{};
    EXPECT_EQ(fillGroup(k.codes, marks, k.c, k.r).size(), k.size) << k.name;
  }
}

TEST(Falls, LowestColumnAndLowestTileFirstStraightToItsCell) {
  Codes codes = board({
      "2.......",
      "1.......",
      "..3.....",
      "0.......",
      "........",
  });
  std::vector<Fall> falls;
  // nextFall hands back one fall at a time and the loop moves the tile itself; without that change
  // to the board the same fall would come again and the loop would not end.
  while (auto f = nextFall(codes)) {
    falls.push_back(*f);
    codes[cellIndex(f->column, f->toRow)] = codes[cellIndex(f->column, f->fromRow)];
    codes[cellIndex(f->column, f->fromRow)] = kEmpty;
  }
  ASSERT_EQ(falls.size(), 4u);
  // Column 0 holds tiles in rows 1, 3 and 4, which go to rows 0, 1 and 2. Column 2 follows with
  // its one tile, from row 2 to row 0.
  EXPECT_EQ((std::tuple{falls[0].column, falls[0].fromRow, falls[0].toRow}), (std::tuple{0, 1, 0}));
  EXPECT_EQ((std::tuple{falls[1].column, falls[1].fromRow, falls[1].toRow}), (std::tuple{0, 3, 1}));
  EXPECT_EQ((std::tuple{falls[2].column, falls[2].fromRow, falls[2].toRow}), (std::tuple{0, 4, 2}));
  EXPECT_EQ((std::tuple{falls[3].column, falls[3].fromRow, falls[3].toRow}), (std::tuple{2, 2, 0}));
  EXPECT_EQ(codes[cellIndex(0, 2)], 2);
  EXPECT_EQ(codes[cellIndex(1, 0)], kEmpty) << "tiles never move sideways";
}

// The counts are taken on both sides of each boundary: 25 and 26, 50 and 51, 100 and 101. A
// comparison that is off by one fails here.
TEST(ColourTable, CountsByRiseCounter) {
  struct Case { int n, outer, next, middle; };
  for (Case k : {Case{0, 3, 4, 5}, Case{25, 3, 4, 5}, Case{26, 3, 5, 5}, Case{50, 3, 5, 5},
                 Case{51, 4, 5, 5}, Case{100, 4, 5, 5}, Case{101, 5, 5, 5}}) {
    const ColourCounts& cc = colourCountsFor(k.n);
    EXPECT_EQ((std::tuple{cc.outer, cc.nextToOuter, cc.middle}), (std::tuple{k.outer, k.next, k.middle})) << k.n;
  }
  // Exact float comparison is sound because 4.0, 3.5 and 3.0 have exact binary forms.
  EXPECT_EQ(riseIntervalFor(20), 4.0f);
  EXPECT_EQ(riseIntervalFor(21), 3.5f);
  EXPECT_EQ(riseIntervalFor(60), 3.5f);
  EXPECT_EQ(riseIntervalFor(61), 3.0f);
}

}  // namespace
}  // namespace pobbly::game
