// The settings store: typed reads, the changed-key set, and the SQLite file behind it
// (what survives a reopen, what a flush writes, how it refuses files that are not its own and
// how it behaves when the file is locked).
#include "engine/services/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/services/log.h"
#include "engine/services/sqlite_settings_store.h"

namespace pobbly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "pobbly-settings-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

void execRaw(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

std::unique_ptr<SqliteSettingsStore> openOrFail(const std::string& file, Log* log = nullptr) {
  std::string error;
  auto store = SqliteSettingsStore::open(file, &error, log);
  EXPECT_TRUE(store) << error;
  return store;
}

// ---- the in-memory behaviour every store shares ----

TEST(SettingsStoreTest, ReadsUnderAnotherTypeReturnTheDefault) {
  MemorySettingsStore s;
  s.setInt("i", 5);
  s.setBool("b", true);
  s.setString("t", "7");

  EXPECT_EQ(s.getInt("i", -1), 5);
  EXPECT_EQ(s.getBool("i", false), false);
  EXPECT_EQ(s.getString("i", "d"), "d");

  EXPECT_EQ(s.getBool("b", false), true);
  EXPECT_EQ(s.getInt("b", -1), -1);  // a bool is not the integer 1
  EXPECT_EQ(s.getString("b", "d"), "d");

  EXPECT_EQ(s.getString("t", "d"), "7");
  EXPECT_EQ(s.getInt("t", -1), -1);  // a digit text is not an integer
  EXPECT_EQ(s.getBool("t", true), true);

  EXPECT_EQ(s.getInt("never", 42), 42);
  EXPECT_EQ(s.getString("never", "x"), "x");
}

TEST(SettingsStoreTest, OnlyAChangeOfValueOrTypeMarksAKeyDirty) {
  MemorySettingsStore s;
  s.setInt("k", 0);  // new key, even at a default-looking value
  EXPECT_EQ(s.dirtyKeys(), SettingsStore::Keys{"k"});
  s.flush();
  EXPECT_TRUE(s.dirtyKeys().empty());

  struct Case {
    const char* what;
    std::function<void(SettingsStore&)> write;
    bool dirty;
  };
  const Case cases[] = {
      {"same int", [](SettingsStore& st) { st.setInt("k", 0); }, false},
      {"other int", [](SettingsStore& st) { st.setInt("k", 1); }, true},
      {"bool false over int 0", [](SettingsStore& st) { st.setBool("k", false); }, true},
      {"text over int", [](SettingsStore& st) { st.setString("k", "0"); }, true},
  };
  for (const auto& c : cases) {
    MemorySettingsStore st;
    st.setInt("k", 0);
    st.flush();
    c.write(st);
    EXPECT_EQ(st.dirtyKeys().count("k"), c.dirty ? 1u : 0u) << c.what;
  }

  s.setString("t", "a");
  s.setString("t", "b");
  s.setString("t", "a");  // changed and changed back: still unsaved since the last flush
  EXPECT_EQ(s.dirtyKeys(), SettingsStore::Keys{"t"});
  EXPECT_EQ(s.flushCount(), 1);
  s.flush();
  s.flush();  // nothing to write still counts as a call
  EXPECT_EQ(s.flushCount(), 3);
}

// ---- the SQLite store ----

TEST(SqliteSettingsStoreTest, WriteIsReadableAtOnceButReachesTheFileOnlyAtFlush) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  store->setInt("Jinb", 30);
  store->setString("Name", "Jim");
  EXPECT_EQ(store->getInt("Jinb", 0), 30);  // no flush yet
  EXPECT_EQ(store->getString("Name", ""), "Jim");

  auto before = openOrFail(file);  // a second store sees only what is committed
  ASSERT_TRUE(before);
  EXPECT_EQ(before->getInt("Jinb", 0), 0);

  store->flush();
  auto after = openOrFail(file);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->getInt("Jinb", 0), 30);
  EXPECT_EQ(after->getString("Name", ""), "Jim");
}

TEST(SqliteSettingsStoreTest, ReopeningReturnsEveryKindOfValueExactly) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  const SettingsStore::Values written = {
      {"int min", SettingValue(std::in_place_type<int32_t>, INT32_MIN)},
      {"int max", SettingValue(std::in_place_type<int32_t>, INT32_MAX)},
      {"int zero", SettingValue(std::in_place_type<int32_t>, 0)},
      {"int minus one", SettingValue(std::in_place_type<int32_t>, -1)},
      {"bool true", SettingValue(std::in_place_type<bool>, true)},
      {"bool false", SettingValue(std::in_place_type<bool>, false)},
      {"text empty", SettingValue(std::in_place_type<std::string>, "")},
      {"text chinese", SettingValue(std::in_place_type<std::string>, "黑体：最高分 ★ 9999")},
      {"text with nul", SettingValue(std::in_place_type<std::string>, std::string("a\0b", 3))},
      {"text long", SettingValue(std::in_place_type<std::string>, std::string(20000, 'z'))},
      {"名字", SettingValue(std::in_place_type<std::string>, "键也可以是中文")},
      {"", SettingValue(std::in_place_type<int32_t>, 3)},
      {"was int", SettingValue(std::in_place_type<std::string>, "now text")},
  };
  {
    auto store = openOrFail(file);
    ASSERT_TRUE(store);
    store->setInt("was int", 12);
    store->flush();
    for (const auto& [key, value] : written) {
      if (auto* i = std::get_if<int32_t>(&value)) store->setInt(key, *i);
      if (auto* b = std::get_if<bool>(&value)) store->setBool(key, *b);
      if (auto* t = std::get_if<std::string>(&value)) store->setString(key, *t);
    }
    store->flush();
    auto live = openOrFail(file);  // reopened beside the open store: the commit is there
    ASSERT_TRUE(live);
    EXPECT_EQ(live->values(), written);
  }
  auto reopened = openOrFail(file);  // reopened after a close: the checkpointed file holds it
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->values(), written);
  EXPECT_TRUE(reopened->dirtyKeys().empty());
}

TEST(SqliteSettingsStoreTest, FlushWritesOnlyTheChangedKeysAndNothingWhenClean) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  store->setInt("a", 1);
  store->setInt("b", 1);
  store->flush();
  EXPECT_EQ(store->stats().commits, 1);

  store->setInt("a", 1);  // unchanged
  store->flush();
  EXPECT_EQ(store->stats().commits, 1);

  // Another writer changes "a" behind the store; a flush of "b" alone must not write "a" back.
  execRaw(file, "UPDATE settings SET value = 99 WHERE key = 'a'");
  store->setInt("b", 2);
  store->flush();
  EXPECT_EQ(store->stats().commits, 2);
  store.reset();

  auto reopened = openOrFail(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->getInt("a", 0), 99);
  EXPECT_EQ(reopened->getInt("b", 0), 2);
}

TEST(SqliteSettingsStoreTest, CloseFlushesAndLaterWritesStayInMemory) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  store->setInt("before", 1);
  store->close();  // no flush before it
  EXPECT_FALSE(store->isOpen());
  store->setInt("after", 2);
  store->flush();
  store->close();
  EXPECT_EQ(store->getInt("after", 0), 2);

  const std::string wal = file + "-wal";
  EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0) << "close checkpoints the whole WAL";
  auto reopened = openOrFail(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->getInt("before", 0), 1);
  EXPECT_EQ(reopened->getInt("after", 0), 0);
}

TEST(SqliteSettingsStoreTest, CreatesTheFoldersOfItsFile) {
  TempDir dir;
  const std::string file = dir.file("a/b/settings.db");
  auto store = openOrFail(file);
  ASSERT_TRUE(store);
  store->setBool("SoundisOpen", false);
  store.reset();
  auto reopened = openOrFail(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->getBool("SoundisOpen", true), false);

  writeBytes(dir.file("plain"), "x");
  std::string error;
  EXPECT_FALSE(SqliteSettingsStore::open(dir.file("plain/settings.db"), &error));
  EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

TEST(SqliteSettingsStoreTest, RefusesFilesThatAreNotItsOwnAndLeavesThemUntouched) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"text file", [](const std::string& f) { writeBytes(f, std::string(3000, 'q')); }, "is not a SQLite database"},
      {"another program's database",
       [](const std::string& f) { execRaw(f, "CREATE TABLE scores(name TEXT, points INT)"); },
       "another program's SQLite database (application id 0, holding scores)"},
      {"a newer schema of ours",
       [](const std::string& f) {
         SqliteSettingsStore::open(f, nullptr).reset();
         execRaw(f, "PRAGMA user_version = 2");
       },
       "newer version of the game"},
      {"damaged page",
       [](const std::string& f) {
         {
           auto s = SqliteSettingsStore::open(f, nullptr);
           for (int i = 0; i < 200; ++i) s->setString("key" + std::to_string(i), "value");
         }
         std::string bytes = readBytes(f);
         ASSERT_GT(bytes.size(), 3000u);
         std::fill(bytes.begin() + 1024, bytes.begin() + 2048, '\xee');  // all of page 2
         writeBytes(f, bytes);
       },
       "is corrupt"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.file("settings.db");
    c.make(file);
    const std::string bytes = readBytes(file);
    RecordingLog log;
    std::string error;
    EXPECT_FALSE(SqliteSettingsStore::open(file, &error, &log)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(readBytes(file), bytes) << c.what << ": the file was changed";

    auto fallback = openSettingsStoreOrMemory(file, log);
    EXPECT_NE(dynamic_cast<MemorySettingsStore*>(fallback.get()), nullptr) << c.what;
    ASSERT_FALSE(log.lines.empty()) << c.what;
    EXPECT_NE(log.lines.back().find("kept in memory"), std::string::npos) << log.lines.back();
    fallback->setInt("k", 1);
    fallback->close();
    EXPECT_EQ(readBytes(file), bytes) << c.what << ": the fallback wrote to the file";
  }
}

TEST(SqliteSettingsStoreTest, FlushOnALockedFileKeepsTheKeysUntilALaterFlushSucceeds) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  RecordingLog log;
  auto store = openOrFail(file, &log);
  ASSERT_TRUE(store);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  store->setInt("Jinb", 5);
  auto start = std::chrono::steady_clock::now();
  store->flush();
  store->flush();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "a locked flush must not stall";
  EXPECT_EQ(store->getInt("Jinb", 0), 5);
  EXPECT_EQ(store->dirtyKeys(), SettingsStore::Keys{"Jinb"});
  EXPECT_EQ(store->stats().failedFlushes, 2);
  ASSERT_EQ(log.lines.size(), 1u) << "one line for a run of the same failure";
  EXPECT_NE(log.lines[0].find("flush failed"), std::string::npos) << log.lines[0];

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  store->flush();
  EXPECT_TRUE(store->dirtyKeys().empty());
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find("succeed again after 2 failed"), std::string::npos) << log.lines[1];
  store.reset();

  auto reopened = openOrFail(file);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->getInt("Jinb", 0), 5);
}

TEST(SqliteSettingsStoreTest, CheckpointThreadCopiesTheWalIntoTheFileWithoutAnotherFlush) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  SqliteSettingsOptions options;
  options.quietDelay = 100ms;
  std::string error;
  auto store = SqliteSettingsStore::open(file, &error, options);
  ASSERT_TRUE(store) << error;
  for (int i = 0; i <= 49; ++i) {
    store->setInt("Fenshu", i);
    store->flush();
  }
  // The database file alone, without its WAL, holds the last value once the thread has run.
  const std::string copy = dir.file("copy.db");
  int32_t copied = -1;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (copied != 49 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    if (store->stats().checkpoints == 0) continue;
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    if (auto alone = SqliteSettingsStore::open(copy, &error)) copied = alone->getInt("Fenshu", -1);
    fs::remove(copy + "-wal");
  }
  EXPECT_EQ(copied, 49);
  EXPECT_GE(store->stats().checkpoints, 1);

  // Fully copied, the log begins again at its top with the next commit.
  const int64_t restarts = store->stats().walRestarts;
  store->setInt("Fenshu", 50);
  store->flush();
  EXPECT_EQ(store->stats().walFrames, 1);
  EXPECT_EQ(store->stats().walRestarts, restarts + 1);
  store.reset();
  EXPECT_EQ(openOrFail(file)->getInt("Fenshu", 0), 50);
}

}  // namespace
}  // namespace pobbly
