// The saved board: its JSON text, a board that comes back cell for cell, a frozen board saved
// thawed, and restoring from texts that are short, malformed, hostile or huge.
#include "game/store/saved_game.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// The board with the given cells, {column, row, code}; every other cell empty.
Codes boardWith(std::vector<std::array<int, 3>> cells) {
  // The fill comes first so that the list only has to name the tiles. A cell named twice keeps the
  // last code given.
  Codes codes;
  codes.fill(kEmpty);
  for (auto [c, r, code] : cells) codes[cellIndex(c, r)] = code;
  return codes;
}

// A full saved board whose cell (c, r) holds the number (c * 9 + r) % 20 + 1.
nlohmann::json fullArchive() {
  nlohmann::json board = nlohmann::json::array();
  for (int c = 0; c < kColumns; ++c) {
    nlohmann::json column = nlohmann::json::array();
    // All the numbers lie in 1 to 20, so no cell of this archive is empty by itself, and an empty
    // cell in a restored board shows that reading skipped it or stopped before it. Cell (2, 3)
    // holds (18 + 3) % 20 + 1 = 2.
    for (int r = 0; r < kRows; ++r) column.push_back((c * 9 + r) % 20 + 1);
    board.push_back(column);
  }
  return board;
}
Codes fullBoard() {
  Codes codes;
  // This is what fullArchive() must restore to. The index i is c * 9 + r, so i % 20 is the
  // archived number less one, and thawing folds a frozen code back onto its plain one: i = 7 is
  // archived as 8 and comes back as code 2.
  for (int i = 0; i < kCells; ++i) codes[i] = thawedCode(i % 20);
  return codes;
}
// The full board restored up to, not including, cell (c, r).
Codes fullBoardUpTo(int c, int r) {
  Codes codes = fullBoard();
  // Cells are indexed column by column, so clearing from cellIndex(c, r) to the end empties the
  // rest of column c and every later column. That is the order in which the restore reads.
  for (int i = cellIndex(c, r); i < kCells; ++i) codes[i] = kEmpty;
  return codes;
}

TEST(ArchiveText, EmptyBoardIsEightArraysOfNineZeroesWrittenIndented) {
  Codes empty;
  empty.fill(kEmpty);
  std::string text = archiveText(empty);
  // Comparing parsed values keeps the check independent of white space. The layout is checked by
  // the search for a line break below.
  EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json(std::vector<std::vector<int>>(8, std::vector<int>(9, 0))));
  EXPECT_NE(text.find('\n'), std::string::npos) << "multi-line";
}

TEST(ArchiveText, CodesPlusOneColumnZeroFirstAndFrozenCodesThawed) {
  // The last two codes are frozen. Code 8 is thawed to 3 and written as 4, and code 17 is thawed
  // to 12 and written as 13, the same number that the boxed tile 12 at (7, 0) gives.
  Codes board = boardWith({{0, 0, 0}, {0, 1, 0}, {0, 2, 3}, {7, 0, 12}, {3, 4, 8}, {5, 8, 17}});
  nlohmann::json want = nlohmann::json::parse(R"([[1,1,4,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],
      [0,0,0,0,4,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,13],[0,0,0,0,0,0,0,0,0],[13,0,0,0,0,0,0,0,0]])");
  EXPECT_EQ(nlohmann::json::parse(archiveText(board)), want);
}

TEST(RestoreBoard, StopsWhereTheTextEndsOrGoesWrongAndLeavesTheRestEmpty) {
  nlohmann::json full = fullArchive();
  // Each change works on its own copy, so one case can't spoil the archive for the next.
  auto with = [&](auto change) {
    nlohmann::json j = full;
    change(j);
    return j.dump();
  };
  struct Case {
    const char* what;
    std::string text;
    Codes want;
  };
  Codes empty = boardWith({});
  // The nesting is spliced into the text instead of being built as a value. A marker string is put
  // in cell (0, 1), and its six characters, quotes included, are replaced by 5000 opening and 5000
  // closing brackets.
  std::string deepCell = with([](auto& j) { j[0][1] = "deep"; });
  deepCell.replace(deepCell.find("\"deep\""), 6, std::string(5000, '[') + std::string(5000, ']'));
  // Two kinds of damage are told apart. A text that isn't one complete JSON array restores
  // nothing, even if a whole board stands before the garbage. In a valid array, reading stops at
  // the first missing or wrongly typed column, or the first missing or nested cell, and keeps what
  // came before: a column 1 with six cells keeps all of column 0 and rows 0 to 5 of column 1.
  const Case cases[] = {
      {"the default text", "123", empty},
      {"not JSON", "[[1,2,", empty},
      {"trailing garbage", full.dump() + "x", empty},
      {"an object at the top", R"({"a":[[1,2,3,4,5,6,7,8,9]]})", empty},
      {"the documented example",
       "[[1,1,4,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],"
       "[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[13,0,0,0,0,0,0,0,0]]",
       boardWith({{0, 0, 0}, {0, 1, 0}, {0, 2, 3}, {7, 0, 12}})},
      {"a whole board", full.dump(4), fullBoard()},
      {"five columns", with([](auto& j) { j.erase(j.begin() + 5, j.end()); }), fullBoardUpTo(5, 0)},
      {"a column that is a number", with([](auto& j) { j[3] = 7; }), fullBoardUpTo(3, 0)},
      {"a column that is an object", with([](auto& j) {
         // The doubled braces make an object with the key "r", because nlohmann reads a list of
         // pairs that start with a string as an object. The single braces in the array case below
         // give the array [3].
         j[2] = {{"r", 1}};
       }),
       fullBoardUpTo(2, 0)},
      {"a short column", with([](auto& j) { j[1].erase(j[1].begin() + 6, j[1].end()); }), fullBoardUpTo(1, 6)},
      {"a cell that is an array", with([](auto& j) { j[4][2] = {3}; }), fullBoardUpTo(4, 2)},
      {"a cell that is an object", with([](auto& j) { j[6][8] = nlohmann::json::object(); }), fullBoardUpTo(6, 8)},
      {"a deeply nested cell", deepCell, fullBoardUpTo(0, 1)},
      {"extra columns and cells", with([](auto& j) {
         // Each column gets a tenth cell and the board a ninth column. Both lie outside the 8 by 9
         // board and must be ignored, not wrapped into a neighbouring column or taken as an error.
         for (auto& column : j) column.push_back(5);
         j.push_back(j[0]);
       }),
       fullBoard()},
  };
  for (const Case& k : cases) EXPECT_EQ(restoreBoard(k.text), k.want) << k.what;
}

TEST(RestoreBoard, ACellThatIsNoTileStaysEmptyAndReadingGoesOn) {
  struct Case {
    const char* value;
    int code;
  };
  // Only whole numbers from 1 to 20 are tiles. 4294967297 is 2^32 + 1 and would pass for 1 if it
  // were cut to 32 bits, and the two numbers after it don't fit 64 bits. 1.0 and 1e1 are refused
  // although their values are whole, because they are written as floating point. Of the accepted
  // ones, 20 is code 19, thawed to 14, and 16 is code 15, thawed to 10.
  for (Case k :
       {Case{"0", kEmpty}, Case{"-1", kEmpty}, Case{"-0", kEmpty}, Case{"21", kEmpty}, Case{"4294967297", kEmpty},
        Case{"18446744073709551616", kEmpty}, Case{"-9223372036854775809", kEmpty}, Case{"1.0", kEmpty},
        Case{"3.5", kEmpty}, Case{"1e1", kEmpty}, Case{"\"5\"", kEmpty}, Case{"true", kEmpty}, Case{"null", kEmpty},
        Case{"1", 0}, Case{"20", 14}, Case{"13", 12}, Case{"8", 2}, Case{"16", 10}}) {
    nlohmann::json board = fullArchive();
    board[2][3] = nlohmann::json::parse(k.value);
    // Only cell (2, 3) may differ from the full board. This is the contrast with a nested cell,
    // which ends the reading: the cells after a bad plain value must still arrive.
    Codes want = fullBoard();
    want[cellIndex(2, 3)] = k.code;
    EXPECT_EQ(restoreBoard(board.dump()), want) << k.value;
  }
}

TEST(RestoreBoard, HugeOrDeepTextsRestoreNothingWithoutCrashing) {
  std::string board = fullArchive().dump();
  // White space after a JSON document is legal, so the length alone can make this text fail. The
  // next check pads the same board to exactly kArchiveMaxBytes and expects it whole, which fixes
  // the limit as inclusive.
  std::string padded = board + std::string(kArchiveMaxBytes, ' ');
  EXPECT_EQ(restoreBoard(padded), boardWith({})) << "longer than the limit";
  EXPECT_EQ(restoreBoard(board + std::string(kArchiveMaxBytes - board.size(), ' ')), fullBoard())
      << "exactly at the limit";
  // This text is balanced and within the size limit, so it tests depth alone. The one after it
  // never closes a bracket.
  std::string deep = std::string(kArchiveMaxBytes / 2, '[') + std::string(kArchiveMaxBytes / 2, ']');
  EXPECT_EQ(restoreBoard(deep), boardWith({}));
  std::string unclosed(kArchiveMaxBytes, '[');
  EXPECT_EQ(restoreBoard(unclosed), boardWith({}));
  std::string bytes;
  // Every byte value occurs once, among them the zero byte, control characters and bytes that are
  // not valid UTF-8.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  EXPECT_EQ(restoreBoard("[[" + bytes + "]]"), boardWith({}));
}

TEST(SavedGame, ABoardSavedThroughTheQuitPromptComesBackCellForCell) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.settings().setInt(keys::kEnter, keys::kEnterContinue);  // as the main menu's continue button leaves it
  g.setBoard({
      "3.......",
      "a1.....e",
      "01234abc",
      "4321edcb",
  });
  // The board is noted before the back key, as the reference for the one that the second game
  // scene builds from the archive.
  std::vector<std::string> saved = g.boardText();
  g.backKey();
  g.advance(0.3);
  ASSERT_TRUE(g.pressMenuItem("button/Yes.png"));
  // The flag and the archive belong together: the flag says that a saved game can be offered, the
  // archive holds its board. With no dirty key left, neither is waiting for a later flush.
  EXPECT_EQ(g.stored(keys::kCunDang), 1);
  EXPECT_TRUE(g.settings().dirtyKeys().empty()) << "the board and the flag are flushed together";
  std::string archive = g.settings().getString(keys::kArchive, "");
  g.advance(0.5);  // the main menu slides in
  ASSERT_TRUE(g.pressMenuItem("button/continue-btn.png"));
  g.advance(3.5);  // the game scene fades in, counts down and continues the saved game
  NewGameView& v = *g.game();
  ASSERT_EQ(v.probe().gameState, Playing);
  EXPECT_EQ(g.boardText(), saved);
  // Equal board text only proves the codes. This loop checks that the sprites were rebuilt
  // properly too: picture matching the tag, place, scale and parent.
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r)
      if (const Sprite* t = v.tileAt(c, r)) {
        EXPECT_EQ(t->shows(), "frame:" + std::to_string(t->tag()));
        EXPECT_EQ(t->position(), cellPosition(c, r));
        EXPECT_FLOAT_EQ(t->scale(), 0.9f);
        EXPECT_EQ(t->parent(), v.board());
      }
  EXPECT_EQ(g.stored(keys::kCunDang), 1) << "continuing keeps the saved game on offer";
  EXPECT_EQ(g.settings().getString(keys::kArchive, ""), archive) << "loading leaves the text as it was";
}

TEST(SavedGame, ABoardSavedWhileTheIceHoldsIsSavedThawedAndNeverFreezesTwice) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"01234...", "abcde..."});
  NewGameView& v = *g.game();
  v.IceCallback();
  // Freezing adds five to each code here: 0 becomes 5, and a, which is 10, becomes f, which is 15.
  ASSERT_EQ(g.boardText(), (std::vector<std::string>{"56789...", "fghij..."}));
  v.SaveData();
  // The rows of setBoard run from the top down, so "abcde" is row 0 and gives the codes 10 to 14,
  // while "01234" is row 1. The archive must hold these and not the frozen codes on the board at
  // that moment.
  EXPECT_EQ(restoreBoard(g.settings().getString(keys::kArchive, "")), boardWith({{0, 0, 10},
                                                                                 {1, 0, 11},
                                                                                 {2, 0, 12},
                                                                                 {3, 0, 13},
                                                                                 {4, 0, 14},
                                                                                 {0, 1, 0},
                                                                                 {1, 1, 1},
                                                                                 {2, 1, 2},
                                                                                 {3, 1, 3},
                                                                                 {4, 1, 4}}));

  // Only the archive text is carried into a fresh driver, so nothing else of the frozen game can
  // influence the restored one.
  SceneDriver next([&](SettingsStore& s) { s.setString(keys::kArchive, g.settings().getString(keys::kArchive, "")); });
  next.startPlaying();
  next.openGame(keys::kEnterContinue);
  next.advance(3.3);
  next.holdRows();
  EXPECT_EQ(next.game()->probe().frozen, 0);
  // A restored board has no freeze running, so no thaw may be pending either. One that fired here
  // would act on tiles that were never frozen.
  EXPECT_FALSE(next.game()->isScheduled("JieDongcCallback"));
  EXPECT_EQ(next.boardText(), (std::vector<std::string>{"01234...", "abcde..."}));
  next.game()->IceCallback();
  // Each tile moves up by five once: 4 becomes 9, and e, code 14, becomes j, code 19, the highest
  // code there is.
  EXPECT_EQ(next.boardText(), (std::vector<std::string>{"56789...", "fghij..."})) << "frozen once, within 0 to 19";
}

TEST(SavedGame, RestoringAMalformedTextPlacesTheTilesReadBeforeItStopped) {
  SceneDriver g([](SettingsStore& s) { s.setString(keys::kArchive, "[[1,2,3],[4]]"); });
  g.startPlaying();
  g.openGame(keys::kEnterContinue);
  g.advance(3.3);
  // Column 0 ends after three cells, so reading stops at (0, 3) and the 4 of the next column is
  // never placed. The numbers 1, 2, 3 become the codes 0, 1, 2 from the bottom up.
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"2.......", "1.......", "0......."}));
  EXPECT_EQ(g.game()->probe().gameState, Playing) << "the game plays on";
}

}  // namespace
}  // namespace pobbly
