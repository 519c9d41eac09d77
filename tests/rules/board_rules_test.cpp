// The board's rules on boards written as text (top row first: '.' empty, '0'-'9' codes 0 to 9,
// 'a'-'j' codes 10 to 19), with no scene: the codec, the fill, the pop, the falls, the rise, the
// bomb's block, the air strike's targets, the first board and the waiting row.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/rules/falls.h"
#include "game/rules/fill.h"
#include "game/rules/generation.h"
#include "game/rules/pop.h"
#include "game/rules/rise.h"

namespace pobbly::game {
namespace {

using Rows = std::vector<std::string_view>;

// The last string is row 0, so a table shorter than the board lies at its bottom and the rows
// above stay empty.
Codes board(const Rows& rowsTopFirst) { return boardFromRows(rowsTopFirst); }

// The rows of a board from its lowest non-empty top row down, as the tables below write them.
std::vector<std::string> text(const Codes& codes) {
  // Blank rows are dropped from the top only. One under a tile stays, so a board with hanging
  // tiles never reads the same as its settled form, and an empty board gives an empty list.
  std::vector<std::string> rows = boardRows(codes);
  while (!rows.empty() && rows.front() == "........") rows.erase(rows.begin());
  return rows;
}
// Expected tables take the same path as results, so blank rows on top of a table make no
// difference to a comparison.
std::vector<std::string> text(const Rows& rows) { return text(board(rows)); }

// Writes each cell as (column,row) in the order given, so comparing this text checks the order of
// the cells as well as which they are.
std::string cellsText(const std::vector<int>& cells) {
  std::string out;
  for (int i : cells) out += "(" + std::to_string(columnOf(i)) + "," + std::to_string(rowOf(i)) + ")";
  return out;
}

TEST(BoardText, RoundTripsEveryCodeAndReadsOnlyWhatNamesOne) {
  Codes codes = emptyBoard();
  // Cells are numbered up each column, nine to a column: code 9 lands in column 1 at row 0, and
  // code 19 (2 * 9 + 1) in column 2 at row 1.
  for (int code = 0; code < kCodes; ++code) codes[code] = code;  // columns 0, 1 and 2 up to row 1
  std::vector<std::string> rows = boardRows(codes);
  EXPECT_EQ(boardFromRows({rows.begin(), rows.end()}), codes);
  EXPECT_EQ(boardRows(codes)[kRows - 1], "09i.....") << "row 0: codes 0, 9 and 18";
  EXPECT_EQ(codeChar(kEmpty), '.');
  // The first values past each end: an unknown code is written as '?', while an unknown character
  // reads as an empty cell.
  EXPECT_EQ(codeChar(20), '?');
  EXPECT_EQ(codeOfChar('k'), kEmpty);
  EXPECT_EQ(codeOfChar('x'), kEmpty);
  // Short rows leave the rest empty; rows past the top are not read.
  EXPECT_EQ(text({"1"}), (std::vector<std::string>{"1......."}));
  // One row more than the board has, with the extra one in another colour so that it would show if
  // rows were counted from the top instead of the bottom.
  Rows ten(10, "00000000");
  ten.front() = "11111111";
  EXPECT_EQ(boardRows(board(ten)).front(), "00000000") << "the first of ten rows is off the board";
}

TEST(Fill, VisitsLeftRightUpDownDepthFirst) {
  // From (1,0) the fill goes left to (0,0), up to (0,1), right along the top row and down to
  // (2,0) before (1,0) ever tries its own right-hand neighbour.
  Marks marks{};
  // (2,0) comes last because (2,1) has nowhere else to go: (1,1) is already marked, (3,1) is empty
  // and so is the row above.
  std::vector<int> order = fillGroup(board({"111.....", "111....."}), marks, 1, 0);
  EXPECT_EQ(cellsText(order), "(1,0)(0,0)(0,1)(1,1)(2,1)(2,0)");
  for (int i : order) EXPECT_EQ(marks[i], 1);
}

TEST(Fill, GroupRules) {
  struct Case {
    const char* name;
    Rows rows;
    int c, r;
    size_t size;
  };
  // A box adds 10 to a tile's code and ice adds 5: 'a' (10) holds a 0 and 'f' (15) holds a 5.
  // Groups go by the tile inside the box, so 'a' joins 0 and 'f' joins 5, but 0 and 5 stay apart.
  const Case cases[] = {
      {"lone tile", {"01......"}, 0, 0, 1},
      {"an empty cell is no group", {".1......"}, 0, 0, 0},
      {"plain and boxed of one colour join", {"0a0....."}, 0, 0, 3},
      {"another colour breaks the line", {"0a10...."}, 0, 0, 2},
      {"diagonals never join", {"0.......", ".0......"}, 1, 0, 1},
      {"frozen and plain never meet", {"05......"}, 0, 0, 1},
      {"frozen boxed joins frozen", {"5f......"}, 0, 0, 2},
      {"boxed tiles of one colour join", {"aa......"}, 1, 0, 2},
      {"a whole board of one colour", Rows(kRows, "00000000"), 3, 4, 72},
  };
  for (const Case& k : cases) {
    // The fill writes into the marks, so each case needs its own.
    Marks marks{};
    EXPECT_EQ(fillGroup(board(k.rows), marks, k.c, k.r).size(), k.size) << k.name;
  }
}

TEST(Pop, PlainTilesLeaveBoxedOnesLoseTheirBoxAndTheRestFall) {
  struct Case {
    const char* name;
    Rows before;
    std::vector<std::pair<int, int>> popped;
    Rows after;
  };
  // A popped code of 10 or more loses 10 and stays; a lower one leaves its cell. In the second
  // case 'a' and 'b' become 0 and 1, so the 3 above still has support and doesn't fall.
  const Case cases[] = {
      {"a pair leaves, the tile above falls", {"2.......", "11......"}, {{0, 0}, {1, 0}}, {"2......."}},
      {"a boxed tile stays as the tile inside", {"3.......", "ab......"}, {{0, 0}, {1, 0}}, {"3.......", "01......"}},
      {"frozen boxed unboxes frozen", {"f5......"}, {{0, 0}, {1, 0}}, {"5......."}},
      {"a column falls as a whole",
       {"4.......", "3.......", "0.......", "0......."},
       {{0, 0}, {0, 1}},
       {"4.......", "3......."}},
  };
  for (const Case& k : cases) {
    std::vector<int> cells;
    for (auto [c, r] : k.popped) cells.push_back(cellIndex(c, r));
    EXPECT_EQ(text(afterPop(board(k.before), cells)), text(k.after)) << k.name;
  }
  // What the scene shows for each marked cell, in cell order.
  Marks marks{};
  // Cell (2,0) is marked but empty, to show that a mark alone makes no effect.
  marks[cellIndex(1, 0)] = marks[cellIndex(0, 0)] = marks[cellIndex(2, 0)] = 1;
  std::vector<PopEffect> effects = popMarked(board({"a1......"}), marks);
  // Stops the test on a wrong count, since the checks below index both effects.
  ASSERT_EQ(effects.size(), 2u) << "an empty marked cell has nothing to pop";
  EXPECT_EQ((std::tuple{effects[0].cell, effects[0].code, effects[0].after}), (std::tuple{cellIndex(0, 0), 10, 0}));
  EXPECT_EQ((std::tuple{effects[1].cell, effects[1].code, effects[1].after}), (std::tuple{cellIndex(1, 0), 1, kEmpty}));
}

TEST(Falls, LowestColumnAndLowestTileFirstStraightToItsCell) {
  Codes codes = board({"2.......", "1.......", "..3.....", "0.......", "........"});
  std::string falls;
  // Each fall is found on the board the last one left: the tile at (0,3) goes to (0,1), which the
  // first fall had just emptied. Without applying the fall the search would start from the same
  // board again.
  while (auto f = nextFall(codes)) {
    falls += cellsText({f->from(), f->to()}) + " ";
    applyFall(codes, *f);
  }
  EXPECT_EQ(falls, "(0,1)(0,0) (0,3)(0,1) (0,4)(0,2) (2,2)(2,0) ");
  EXPECT_EQ(text(codes), text({"2.......", "1.......", "0.3....."})) << "tiles never move sideways";
  EXPECT_EQ(settle(codes), 0) << "a settled board has no falls";
}

TEST(Rise, EveryCellMovesUpARowAndATopTileEndsTheGame) {
  Codes codes = board({"........", "1.......", "0a2....."});
  Marks marks{};
  marks[cellIndex(1, 0)] = 1;
  // The second argument is what fills row 0 once its old content has gone up: no tile here, no
  // mark below.
  shiftUpOneRow(codes, kEmpty);
  shiftUpOneRow(marks, uint8_t{0});
  EXPECT_EQ(text(codes), text({"1.......", "0a2.....", "........"}));
  EXPECT_EQ(marks[cellIndex(1, 1)], 1) << "marks go up with their tiles";
  EXPECT_EQ(marks[cellIndex(1, 0)], 0);

  // Eight full rows leave the top row free, so no column counts yet.
  EXPECT_EQ(fullColumns(board(Rows(kRows - 1, "11111111"))), 0);
  Rows topped(kRows, "........");
  // Only the top row holds tiles, so a column counts by its top cell even with nothing beneath it.
  topped.front() = "1..3...5";
  EXPECT_EQ(fullColumns(board(topped)), 3);
  EXPECT_EQ(risenCode(12, false), 12);
  EXPECT_EQ(risenCode(2, true), 7) << "a row settling under the ice comes in frozen";
}

TEST(Rise, IntervalShortensWithTheRiseCounter) {
  struct Case {
    int n;
    float seconds;
  };
  // The pairs 20 and 21, 60 and 61 stand on either side of each step, so a limit moved by one
  // fails.
  for (Case k : {Case{0, kRiseSeconds}, Case{20, 4.0f}, Case{21, 3.5f}, Case{60, 3.5f}, Case{61, 3.0f}})
    EXPECT_EQ(riseIntervalFor(k.n), k.seconds) << k.n;
}

TEST(BombBlock, TouchedCellThenUpAndRoundInItsOrderAndNothingOffTheBoard) {
  struct Case {
    int c, r;
    const char* cells;
  };
  // On a full board the order shows whole: the cell, then up, up-left, up-right, left, right,
  // down, down-left, down-right. At an edge the cells off the board drop out and the rest keep
  // this order.
  Codes full = board(Rows(kRows, "00000000"));
  for (Case k : {
           Case{3, 4, "(3,4)(3,5)(2,5)(4,5)(2,4)(4,4)(3,3)(2,3)(4,3)"},
           Case{0, 0, "(0,0)(0,1)(1,1)(1,0)"},
           Case{7, 8, "(7,8)(6,8)(7,7)(6,7)"},
           Case{0, 8, "(0,8)(1,8)(0,7)(1,7)"},
           Case{7, 0, "(7,0)(7,1)(6,1)(6,0)"},
       })
    EXPECT_EQ(cellsText(bombBlock(full, k.c, k.r)), k.cells) << k.c << "," << k.r;
  // The gaps are at (3,5), (2,4) and (4,3), three of the nine cells around (3,4), which leaves
  // six.
  Codes sparse = board(
      {"00000000", "00000000", "00000000", "000.0000", "00.00000", "0000.000", "00000000", "00000000", "00000000"});
  EXPECT_EQ(cellsText(bombBlock(sparse, 3, 4)), "(3,4)(2,5)(4,5)(4,4)(3,3)(2,3)") << "empty cells are skipped";
}

TEST(AirStrikeTargets, TheFirstEightTilesFromTheTopRowDownEachRowLeftToRight) {
  struct Case {
    Rows rows;
    const char* targets;
  };
  // The single column holds nine tiles, so the one at (0,0) is spared. In the third case rows 2
  // and 1 give four targets and row 0 only its first four. With fewer than eight tiles, each is
  // hit once.
  for (const Case& k : {
           Case{Rows(kRows, "11111111"), "(0,8)(1,8)(2,8)(3,8)(4,8)(5,8)(6,8)(7,8)"},
           Case{Rows(kRows, "1......."), "(0,8)(0,7)(0,6)(0,5)(0,4)(0,3)(0,2)(0,1)"},
           Case{{"..1.....", "1..1...1", "11111111"}, "(2,2)(0,1)(3,1)(7,1)(0,0)(1,0)(2,0)(3,0)"},
           Case{{"1......1", "...1...."}, "(0,1)(7,1)(3,0)"},
           Case{{}, ""},
       })
    EXPECT_EQ(cellsText(airStrikeTargets(board(k.rows))), k.targets) << k.rows.size();
}

// A generator that hands out the draws it is given and counts its seeds and clock readings.
class ScriptedRandom : public BoardRandom {
 public:
  // Every draw gives the same number, so a tile's colour depends only on the modulus its column
  // uses, not on how many draws came before.
  explicit ScriptedRandom(int32_t every) : every_(every) {}
  void seed(uint32_t s) override { seeds.push_back(s); }
  int32_t next() override { return every_; }
  int64_t nowSeconds() override {
    ++readings;
    // A fixed clock makes the seeds predictable: 1000 plus the cell's number.
    return 1000;
  }
  std::vector<uint32_t> seeds;
  int readings = 0;

 private:
  int32_t every_;
};

TEST(FirstBoard, TheWaitingRowLiesInRowTwoAndEveryCellDrawsFromItsOwnSeed) {
  Row waiting{0, 1, 2, 3, 4, 10, 1, 2};
  // Two fill heights with the same expectations, to show that the height changes neither the
  // waiting row nor the number of seeds.
  for (int filled : {3, 5}) {
    ScriptedRandom random(7);  // 7 % 3 = 1 at the outer columns, 7 % 4 = 3 inside
    std::vector<Placement> tiles = firstBoard(random, waiting, filled);
    Codes codes = emptyBoard();
    for (const Placement& t : tiles) codes[t.cell] = t.code;
    EXPECT_EQ(boardRows(codes)[kRows - 1 - kFirstWaitingRowAt], "01234a12") << filled;
    EXPECT_EQ(boardRows(codes)[kRows - 1], "13333331") << filled;
    // Row `filled` is the first one above the tiles, as rows are counted from 0 at the bottom but
    // listed from the top.
    EXPECT_EQ(boardRows(codes)[kRows - filled - 1], "........") << filled;
    EXPECT_EQ(tiles.front().cell, cellIndex(0, kFirstWaitingRowAt)) << "the waiting row is laid first";
    ASSERT_EQ(random.seeds.size(), size_t(kCells - kColumns)) << "every cell but row 2 draws, filled or not";
    EXPECT_EQ(random.seeds[0], 1000u);
    // Column 0 seeds eight cells, its row 2 being skipped, so index 8 is cell 9 and index 9 is
    // cell 10, which is (1,1): seed 1010.
    EXPECT_EQ(random.seeds[9], 1000u + cellIndex(1, 1)) << "seeded by the clock plus the cell";
  }
}

TEST(WaitingRow, ColoursByColumnGroupAndABoxEveryFifthRow) {
  // Draws of 4: outer columns take 4 % 3, the next ones 4 % 4 and the middle 4 % 5 at first.
  struct Case {
    int riseCount;
    const char* row;
  };
  // The moduli widen as the counter grows. With draws of 4, columns 1 and 6 go from 4 % 4 = 0 to 4
  // % 5 = 4 by row 26; the outer ones go from 4 % 3 = 1 to 0 by row 51 and to 4 by row 101.
  for (Case k :
       {Case{1, "10444401"}, Case{26, "14444441"}, Case{51, "04444440"}, Case{101, "44444444"}, Case{5, "10444401"}}) {
    ScriptedRandom random(4);
    // Passed by reference and added to, so it must start at 0 for each case for the total below to
    // hold.
    int32_t accumulator = 0;
    Row row = waitingRowFor(random, k.riseCount, accumulator);
    // The table gives the row without its box. For rise 5 the '4' in column 4 becomes code 14, so
    // the row expected is "1044e401".
    std::string want = k.row;
    // Every fifth row boxes the tile of column 4 % 8.
    if (k.riseCount % kBoxEvery == 0) want[4] = codeChar(codeOfChar(want[4]) + kBoxedOffset);
    EXPECT_EQ(rowText(row), want) << k.riseCount;
    EXPECT_EQ(accumulator, kColumns) << "a second draw of 4 (4 % 3 = 1) adds one a column";
  }
}

}  // namespace
}  // namespace pobbly::game
