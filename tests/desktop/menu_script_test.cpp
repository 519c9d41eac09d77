// The program driven through its menus by scripts, with a real settings store in a data
// folder: every menu button can be pressed by its picture, the exit box's leave button ends
// the run at once with exit code 0 and the store written, and a switch turned in one run is
// shown in its new state in the next.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/desktop/headless_support.h"

namespace pobbly {
namespace {


std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\n";
  return s;
}

// The stored text of a key in the data folder's settings file, read with SQLite directly.
std::string storedValue(const std::string& db, const std::string& key) {
  sqlite3* h = nullptr;
  std::string value = "(none)";
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT value FROM settings WHERE key = ?";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(h);
  return value;
}

TEST(MenuScript, EveryButtonPressesByItsPictureAndLeaveEndsTheRunWithCodeZero) {
  TempDir dir;
  std::string script = dir.write(
      "menu.txt", lines({"clock 1700000000", "set jiaocheng int 20", "advance 2.5", "press button/shezhi.png",
                         "advance 0.5", "press button/help.png", "down 240 300", "move 240 330", "move 240 500",
                         "up 240 500", "press button/guanbi.png", "press button/guanyu.png", "press button/guanbi.png",
                         "press button/music.png", "press button/music-off.png", "press button/sound.png",
                         "press button/shezhi.png", "press UI/rank.png", "advance 0.1", "press button/yyy1.png",
                         "press UI/market.png", "advance 0.3", "press button/guanbi.png", "back", "advance 0.3",
                         "press button/zaiwan.png", "advance 0.3", "back", "advance 0.3", "press button/yihui.png",
                         // Never reached: the run ended with the leave button.
                         "press button/no-such-button.png"}));
  CommandLine cl = test::headless();
  cl.script = script;
  cl.dataDir = dir.file("data");
  auto r = test::run(cl);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The store was flushed and closed: its file holds the sound switch's unflushed change, with
  // no write-ahead log left.
  std::string db = dir.file("data/settings.db");
  EXPECT_EQ(storedValue(db, "SoundisOpen"), "0");
  EXPECT_FALSE(std::filesystem::exists(db + "-wal") && std::filesystem::file_size(db + "-wal") > 0);
}

TEST(MenuScript, ASwitchTurnedInOneRunShowsTurnedInTheNext) {
  TempDir dir;
  CommandLine cl = test::headless();
  cl.dataDir = dir.file("data");
  // Sound off in a game; leaving the game flushes the store.
  cl.script = dir.write(
      "one.txt", lines({"set jiaocheng int 20", "advance 2.5", "press button/new-btn.png", "advance 3.5",
                        "press button/sound.png", "back", "advance 0.3", "press button/Yes.png", "advance 0.5"}));
  auto r = test::run(cl);
  ASSERT_EQ(r.code, 0) << r.err;
  // The next run's menu panel shows it off, and turns it on; music turned off there shows off in
  // the next game, where it goes on again (stored as the run ends).
  cl.script = dir.write("two.txt", lines({"advance 2.5", "press button/shezhi.png", "advance 0.5",
                                          "press button/sound-off.png", "press button/music.png",
                                          "press button/continue-btn.png", "advance 1", "press button/music-off.png"}));
  r = test::run(cl);
  EXPECT_EQ(r.code, 0) << r.err;
  // Both on now: the off pictures are not on screen, so pressing one fails the script.
  cl.script = dir.write("three.txt",
                        lines({"advance 2.5", "press button/shezhi.png", "advance 0.5", "press button/sound-off.png"}));
  r = test::run(cl);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no menu item on screen shows button/sound-off.png"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pobbly
