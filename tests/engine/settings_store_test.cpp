// The settings store: typed reads, the changed-key set, and the SQLite file behind it
// (what survives a reopen, what a flush writes, how it refuses files that are not its own and
// how it behaves when the file is locked).
#include "engine/services/settings_store.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/backend/desktop/sqlite_settings_store.h"
#include "engine/services/log.h"
#include "tests/support/temp_dir.h"

// Every fsync and fdatasync of the test program passes through these (the program's own
// definitions come before the C library's, for SQLite's calls too) and is counted on the thread
// that made it.
namespace {
thread_local int syncsOnThisThread = 0;
template <class F>
F realFunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace
extern "C" int fdatasync(int fd) {
  ++syncsOnThisThread;
  static auto real = realFunction<int (*)(int)>("fdatasync");
  return real(fd);
}
extern "C" int fsync(int fd) {
  ++syncsOnThisThread;
  static auto real = realFunction<int (*)(int)>("fsync");
  return real(fd);
}

namespace pobbly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Returns the whole file, nul bytes included; a file that cannot be opened reads as an empty
// string.
std::string readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes can be read back by the next call.
void writeBytes(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Runs SQL over a connection of its own, as another program would, so an open store learns nothing
// of the change. The ASSERT ends this helper only; the calling test goes on.
void execRaw(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // err is still null when the statement succeeded, which sqlite3_free accepts.
  sqlite3_free(err);
  sqlite3_close(db);
}

// Opens the store with its default options and fails the test with the store's own error text if
// that is refused. EXPECT does not stop anything, so the caller then receives null and has to end
// its test itself.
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
  // A conversion of 5 would give true, so false shows that the default came back.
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
  // The last two cases write what looks like the same zero. The changed type alone has to mark the
  // key, or the file would keep the old type.
  const Case cases[] = {
      {"same int", [](SettingsStore& st) { st.setInt("k", 0); }, false},
      {"other int", [](SettingsStore& st) { st.setInt("k", 1); }, true},
      {"bool false over int 0", [](SettingsStore& st) { st.setBool("k", false); }, true},
      {"text over int", [](SettingsStore& st) { st.setString("k", "0"); }, true},
  };
  for (const auto& c : cases) {
    // Each case gets a store of its own with a flushed int 0 under k, so a dirty mark can only
    // come from the write being tested.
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
  // The cases above flushed other stores; this one has been flushed once, right after k was set.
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
  // The default comes back because the file has no such key yet, although the writing store
  // already answers 30.
  EXPECT_EQ(before->getInt("Jinb", 0), 0);

  store->flush();
  auto after = openOrFail(file);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->getInt("Jinb", 0), 30);
  EXPECT_EQ(after->getString("Name", ""), "Jim");
}

// Opening and flushing never wait for the disk on the game's thread: not when the file is made
// (its switch to write-ahead logging), nor when it is opened again; the syncs are the checkpoint
// thread's.
TEST(SqliteSettingsStoreTest, OpeningANewOrAnOldFileAndFlushingNeverSyncOnTheCallersThread) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  for (const char* which : {"new", "old"}) {
    const int before = syncsOnThisThread;
    auto store = openOrFail(file);
    ASSERT_TRUE(store);
    EXPECT_EQ(syncsOnThisThread, before) << "opening the " << which << " file";
    store->setInt("Jinb", 30);
    store->flush();
    EXPECT_EQ(syncsOnThisThread, before) << "a flush of the " << which << " file";
  }
  auto check = openOrFail(file);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->getInt("Jinb", 0), 30);
}

TEST(SqliteSettingsStoreTest, ReopeningReturnsEveryKindOfValueExactly) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  // The maps are compared whole below, and two values are equal only if type and content both
  // match, so a bool false read back as the int 0 would fail. The text with a nul is built with
  // its length, 3, because a plain literal would end after the a.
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
    // This key is saved as an int first, so the text written later has to replace the type in the
    // file as well as the value.
    store->setInt("was int", 12);
    store->flush();
    for (const auto& [key, value] : written) {
      // get_if returns null for the types a value does not hold, so one setter runs for each
      // entry.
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
  // Loading the file is not a change: nothing is dirty after opening, and a flush at this point
  // would have nothing to save.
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
  // Both changed keys go out in one commit, and opening the new file has not been counted as one.
  EXPECT_EQ(store->stats().commits, 1);

  store->setInt("a", 1);  // unchanged
  store->flush();
  // Setting a to the value it already has leaves no dirty key, so this flush makes no commit.
  EXPECT_EQ(store->stats().commits, 1);

  // Another writer changes "a" behind the store; a flush of "b" alone must not write "a" back.
  execRaw(file, "UPDATE settings SET value = 99 WHERE key = 'a'");
  store->setInt("b", 2);
  store->flush();
  EXPECT_EQ(store->stats().commits, 2);
  // Destroying the store saves what is unsaved, so this step too must leave a alone: the store's
  // memory still holds 1 for it.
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
  // Flushing and closing once more after the close must be harmless. The later value stays
  // readable in memory, and the file does not receive it.
  store->flush();
  store->close();
  EXPECT_EQ(store->getInt("after", 0), 2);

  const std::string wal = file + "-wal";
  // SQLite removes the WAL when the last connection closes in the normal way, so a missing file
  // counts as fully copied just as an empty one does.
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
  // Neither flush() nor close() is called here: destroying the store is what saves the value.
  store.reset();
  auto reopened = openOrFail(file);
  ASSERT_TRUE(reopened);
  // The default is true, so false can only have come from the file.
  EXPECT_EQ(reopened->getBool("SoundisOpen", true), false);

  // A plain file now stands where the folder would have to be, so the folder cannot be made and
  // open returns null with the reason in error.
  writeBytes(dir.file("plain"), "x");
  std::string error;
  EXPECT_FALSE(SqliteSettingsStore::open(dir.file("plain/settings.db"), &error));
  EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

TEST(SqliteSettingsStoreTest, RefusesFilesThatAreNotItsOwnAndTheGameSetsThemAsideForAFreshStore) {
  // One unusable file: make puts it at the given path, and says is a piece of text that both the
  // error from open and the notice about moving the file have to contain.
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
      {"our mark on a table of other columns",
       [](const std::string& f) {
         // The file carries the application id that the store accepts as its own, so it gets past
         // that check and is refused for its columns, k and v.
         execRaw(f, "PRAGMA application_id = 1349476913; CREATE TABLE settings(k TEXT, v INT)");
       },
       "no such column"},
      {"a newer schema of ours",
       [](const std::string& f) {
         // A complete store is made and closed first, so the raised schema number is the only
         // thing wrong with the file.
         SqliteSettingsStore::open(f, nullptr).reset();
         execRaw(f, "PRAGMA user_version = 2");
       },
       "newer version of the game"},
      {"damaged page",
       [](const std::string& f) {
         {
           auto s = SqliteSettingsStore::open(f, nullptr);
           // These values are not flushed one by one; destroying the store at the end of the block
           // saves them into the main file, which is then read back whole.
           for (int i = 0; i < 200; ++i) s->setString("key" + std::to_string(i), "value");
         }
         std::string bytes = readBytes(f);
         // The fill below runs up to byte 2048, so the file has to be longer than that for the
         // iterators to stay inside the string.
         ASSERT_GT(bytes.size(), 3000u);
         // Pages are 1024 bytes here and counted from 1, so page 2 is bytes 1024 to 2047. The
         // header in page 1 stays intact, so the file is still recognised as SQLite and fails as
         // corrupt instead.
         std::fill(bytes.begin() + 1024, bytes.begin() + 2048, '\xee');  // all of page 2
         writeBytes(f, bytes);
       },
       "is corrupt"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.file("settings.db");
    c.make(file);
    // Taken before the first open, so the same bytes can be compared with the file after the
    // refusal and again with the copy set aside.
    const std::string bytes = readBytes(file);
    RecordingLog log;
    std::string error;
    EXPECT_FALSE(SqliteSettingsStore::open(file, &error, &log)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(readBytes(file), bytes) << c.what << ": the file was changed";

    // The game's opening sets it aside, never deletes it, and starts a fresh store that saves.
    RecordingLog notices;
    auto store = openSettingsStoreOrMemory(file, log, &notices);
    // A null cast would mean that the settings had fallen back to memory instead of starting a new
    // file.
    ASSERT_NE(dynamic_cast<SqliteSettingsStore*>(store.get()), nullptr) << c.what;
    ASSERT_EQ(notices.lines.size(), 1u) << c.what;
    const std::string& line = notices.lines[0];
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    const std::string movedTo = "; it was moved to " + file + ".unreadable-";
    ASSERT_NE(line.find(movedTo), std::string::npos) << line;
    EXPECT_NE(line.find(" and a fresh store is used"), std::string::npos) << line;
    // The text "; it was moved to " has 18 characters, so the piece starts at the path itself.
    // After the path come 27 more: 12 for ".unreadable-" and 15 for the date and time with their
    // dash.
    const std::string aside =
        line.substr(line.find(movedTo) + 18, file.size() + 27);  // FILE.unreadable-YYYYMMDD-HHMMSS
    EXPECT_EQ(readBytes(aside), bytes) << c.what << ": the set-aside file is the original";
    store->setInt("k", 1);
    // Closing saves k and releases the file before the next line opens it again.
    store->close();
    EXPECT_EQ(openOrFail(file)->getInt("k", 0), 1) << c.what << ": the fresh store saves";
  }
}

// A settings file that cannot be written at all leaves the settings in memory, said once;
// one set aside is never written over by a later one.
TEST(SqliteSettingsStoreTest, AStoreThatCannotBeWrittenIsSaidOnceAndSetAsideFilesAreKept) {
  TempDir dir;
  writeBytes(dir.file("plain"), "a file where a folder should be");
  RecordingLog log, notices;
  auto store = openSettingsStoreOrMemory(dir.file("plain/settings.db"), log, &notices);
  // The folder cannot be created, and there is no file to move aside either, so the memory store
  // is the expected result here.
  EXPECT_NE(dynamic_cast<MemorySettingsStore*>(store.get()), nullptr);
  ASSERT_EQ(notices.lines.size(), 1u);
  EXPECT_NE(notices.lines[0].find("cannot create the folder of settings file"), std::string::npos) << notices.lines[0];
  EXPECT_NE(notices.lines[0].find("settings are kept in memory for this run and will not be saved"), std::string::npos);

  // Two unreadable files within one second keep both.
  const std::string file = dir.file("settings.db");
  for (const char* junk : {"first junk, long enough to be no database header", "second junk, also no database"}) {
    writeBytes(file, std::string(junk) + std::string(2000, '.'));
    // Each round moves the junk aside and starts a fresh store at the same path. That store is
    // closed at once, so the next round can write new junk over its file.
    openSettingsStoreOrMemory(file, log, &notices)->close();
  }
  int aside = 0;
  // rfind with position 0 matches only at the start of a name, so the fresh settings.db and other
  // files beside it are not counted.
  for (const auto& entry : fs::directory_iterator(dir.path))
    if (entry.path().filename().string().rfind("settings.db.unreadable-", 0) == 0) ++aside;
  // If the second move had reused the first one's name, only one file would be left.
  EXPECT_EQ(aside, 2);
}

// A value found under another type than the one read or written is said once per key, with
// the value, before anything writes the key over.
TEST(SettingsStoreTest, AValueOfAnotherTypeIsSaidOnceWithWhatWasFound) {
  struct Case {
    // store puts a value in under one type, and use then reads or writes the same key, in most
    // cases as another type.
    std::function<void(SettingsStore&)> store, use;
    const char* says;  // nullptr: nothing is said
  };
  // A read names the default it returns, a write names the new value. In the long text the escape
  // byte is shown as a question mark, and the value is cut off with three dots. The last two
  // cases, a matching type and a missing key, must say nothing.
  const Case cases[] = {
      {[](SettingsStore& s) { s.setString("Jinb", "700"); }, [](SettingsStore& s) { s.getInt("Jinb", 0); },
       "settings key 'Jinb' holds the text '700', not an int; it reads as the default 0 until the game writes it over"},
      {[](SettingsStore& s) { s.setInt("MusicisOpen", 1); }, [](SettingsStore& s) { s.getBool("MusicisOpen", true); },
       "settings key 'MusicisOpen' holds the int 1, not a bool; it reads as the default true until the game writes it "
       "over"},
      {[](SettingsStore& s) { s.setBool("Name", false); }, [](SettingsStore& s) { s.getString("Name", "Tom"); },
       "settings key 'Name' holds the bool false, not a text; it reads as the default 'Tom' until the game writes it "
       "over"},
      {[](SettingsStore& s) { s.setString("Jinb", std::string("7\x1b[0m") + std::string(100, '0')); },
       [](SettingsStore& s) { s.setInt("Jinb", 5); },
       "settings key 'Jinb' holds the text '7?[0m0000000000000000000000000000000000000000000000000000000...', not an "
       "int; "
       "it is written over with the int 5"},
      {[](SettingsStore& s) { s.setInt("Jinb", 700); }, [](SettingsStore& s) { s.getInt("Jinb", 0); }, nullptr},
      {[](SettingsStore&) {}, [](SettingsStore& s) { s.getInt("Jinb", 0); }, nullptr},
  };
  for (const Case& k : cases) {
    MemorySettingsStore s;
    RecordingLog notices;
    // Set before anything is stored, so a notice caused by merely storing a first value would be
    // caught too.
    s.setNotices(&notices);
    k.store(s);
    // In the case that writes, this first call already turns the key into an int, so the repeat
    // finds no mismatch. In the cases that read, the wrong type is still there the second time.
    k.use(s);
    k.use(s);  // said once, however often it is read
    if (!k.says) {
      // lines[0] is evaluated only if the expectation fails, and then there is at least one line.
      EXPECT_TRUE(notices.lines.empty()) << notices.lines[0];
      continue;
    }
    ASSERT_EQ(notices.lines.size(), 1u) << k.says;
    EXPECT_EQ(notices.lines[0], k.says);
    // One of these three writes hits the key the case used. For MusicisOpen, for example, a bool
    // replaces the stored int 1, and the notice already given has to cover that as well.
    s.setInt("Jinb", 1);
    s.setBool("MusicisOpen", false);
    s.setString("Name", "x");
    EXPECT_EQ(notices.lines.size(), 1u) << "writing the key over says nothing more";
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
  // BEGIN IMMEDIATE takes SQLite's write lock straight away. No data is changed, but the store
  // cannot commit until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  store->setInt("Jinb", 5);
  // The limit covers both flushes together, so waiting long for the lock in either of them would
  // fail the test.
  auto start = std::chrono::steady_clock::now();
  store->flush();
  store->flush();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "a locked flush must not stall";
  EXPECT_EQ(store->getInt("Jinb", 0), 5);
  // A failed flush must not clear the changed keys, or the value would be readable now and missing
  // after the next start.
  EXPECT_EQ(store->dirtyKeys(), SettingsStore::Keys{"Jinb"});
  EXPECT_EQ(store->stats().failedFlushes, 2);
  ASSERT_EQ(log.lines.size(), 1u) << "one line for a run of the same failure";
  EXPECT_NE(log.lines[0].find("flush failed"), std::string::npos) << log.lines[0];

  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Nothing is set before this flush; it writes the key kept from the two failed ones.
  store->flush();
  EXPECT_TRUE(store->dirtyKeys().empty());
  // The recovery gets one line of its own, which gives the length of the failed run: 2, from the
  // flushes made under the lock.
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
  // The loop stores 0 to 49, so -1 means that no usable copy has been read yet.
  int32_t copied = -1;
  // The checkpoint thread runs in its own time, so the test polls for up to 10 seconds and stops
  // as soon as the copy holds 49.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (copied != 49 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    // Before the first checkpoint there is nothing to look for. One checkpoint may still have
    // copied only the earlier flushes, so the value in the copy decides, not this count.
    if (store->stats().checkpoints == 0) continue;
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    // A copy taken while the thread is writing may fail to open or hold an older value; either way
    // copied is not 49 and the loop tries again.
    if (auto alone = SqliteSettingsStore::open(copy, &error)) copied = alone->getInt("Fenshu", -1);
    // A WAL left beside this copy must not be replayed over the next one, which gets the same
    // name.
    fs::remove(copy + "-wal");
  }
  EXPECT_EQ(copied, 49);
  EXPECT_GE(store->stats().checkpoints, 1);

  // Fully copied, the log begins again at its top with the next commit.
  const int64_t restarts = store->stats().walRestarts;
  store->setInt("Fenshu", 50);
  store->flush();
  // The new commit is frame 1 of the restarted log; without a restart it would stand behind the
  // frames of the fifty flushes before it.
  EXPECT_EQ(store->stats().walFrames, 1);
  EXPECT_EQ(store->stats().walRestarts, restarts + 1);
  store.reset();
  EXPECT_EQ(openOrFail(file)->getInt("Fenshu", 0), 50);
}

// Flushes back to back never let the checkpoint thread finish with the log, so the flusher
// copies it itself past its bound: over thousands of flushes of a small store the WAL stays
// near a megabyte (it grew without end before), and no flush fails.
TEST(SqliteSettingsStoreTest, BackToBackFlushesKeepTheWalSmall) {
  TempDir dir;
  const std::string file = dir.file("settings.db");
  std::string error;
  auto store = SqliteSettingsStore::open(file, &error, SqliteSettingsOptions{});
  ASSERT_TRUE(store) << error;
  // These forty values are not flushed here, so the first flush in the loop writes them all along
  // with its own.
  for (int k = 0; k < 40; ++k) store->setString("key" + std::to_string(k), std::string(40, 'v'));
  uintmax_t largest = 0;
  for (int i = 0; i < 20000; ++i) {
    store->setInt("Dangqian", i);
    // Both keys get a new value in each pass, so no flush is empty. Pass 41, for example, writes
    // "41" to key1, where pass 1 had put "1".
    store->setString("key" + std::to_string(i % 40), std::to_string(i));
    store->flush();
    // file_size throws if the file is missing, so this also requires the WAL to exist while the
    // store is open.
    if (i % 500 == 0) largest = std::max(largest, fs::file_size(file + "-wal"));
  }
  // The last sample in the loop is at pass 19500; this one covers the 499 flushes after it.
  largest = std::max(largest, fs::file_size(file + "-wal"));
  const auto stats = store->stats();
  EXPECT_EQ(stats.failedFlushes, 0);
  EXPECT_GE(stats.walRestarts, 10) << "the log began again from the top";
  EXPECT_LT(largest, 2u * 1024 * 1024) << "the WAL grew to " << largest << " bytes";
  RecordProperty("largest_wal", std::to_string(largest));
  RecordProperty("wal_restarts", std::to_string(stats.walRestarts));
  RecordProperty("flusher_checkpoints", std::to_string(stats.flusherCheckpoints));
  store.reset();
  // The last pass wrote 19999, which has to survive the log restarts and the close.
  EXPECT_EQ(openOrFail(file)->getInt("Dangqian", -1), 19999);
}

}  // namespace
}  // namespace pobbly
