// The settings store on disk: one SQLite file in WAL mode. Reads and writes hit the in-memory
// map; flush() commits the changed keys in one transaction, cheap enough to run on every frame.
// WAL checkpoints run on a background thread with its own connection; only when flushes come back
// to back does a flush copy the WAL's few pages itself (without a sync), keeping the WAL short.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/services/settings_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pobbly {

class Log;
class WalCheckpointer;

struct SqliteSettingsOptions {
  // Failures and warnings, one line each; always written on the thread that calls the store.
  Log* log = nullptr;
  // A checkpoint starts once this many WAL frames were committed since the last one...
  int checkpointFrames = 128;
  // ...or once no commit came for this long.
  std::chrono::milliseconds quietDelay{250};
};

// Why a settings file could not be opened, which decides what becomes of it.
enum class SettingsOpenFailure {
  None,
  NotOurs,      // not a store of this game, or one it cannot read: set aside for a fresh one
  CannotWrite,  // a folder or file that cannot be written: settings stay in memory
  Busy,         // another program holds the file: left alone
};

class SqliteSettingsStore final : public SettingsStore {
 public:
  struct Stats {
    int64_t commits = 0;             // flushes that committed a transaction
    int64_t failedFlushes = 0;       // flushes that rolled back (their keys stay dirty)
    int64_t checkpoints = 0;         // checkpoints completed by the background thread
    int64_t walRestarts = 0;         // commits that began the WAL again from the top
    int64_t flusherCheckpoints = 0;  // checkpoints the flusher ran to keep the WAL short
    int walFrames = 0;               // frames in the WAL after the last commit
  };

  // Opens or creates the store at `file` (and its folder). On failure returns null and sets
  // *error to what is wrong; a corrupt file or another program's database is left untouched.
  static std::unique_ptr<SqliteSettingsStore> open(const std::string& file, std::string* error, Log* log = nullptr);
  static std::unique_ptr<SqliteSettingsStore> open(const std::string& file, std::string* error,
                                                   const SqliteSettingsOptions& options,
                                                   SettingsOpenFailure* failure = nullptr);

  ~SqliteSettingsStore() override;
  SqliteSettingsStore(const SqliteSettingsStore&) = delete;
  SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

  void flush() override;
  // Flushes, stops the checkpoint thread, checkpoints the whole WAL into the file and closes it.
  void close() override;

  bool isOpen() const { return db_ != nullptr; }
  const std::string& file() const { return file_; }
  Stats stats() const;

 private:
  SqliteSettingsStore(std::string file, const SqliteSettingsOptions& options);
  bool openFile(std::string* error);
  bool loadRows(std::string* error);
  bool commitDirty();
  // Why a flush failed with SQLite's result rc, in the player's words.
  std::string describeFailure(int rc) const;
  void report(const std::string& line);
  void reportCheckpointerMessages();
  void releaseConnection();

  std::string file_;
  SqliteSettingsOptions options_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::unique_ptr<WalCheckpointer> checkpointer_;
  Stats stats_;
  int lastFailure_ = 0;    // SQLite result code of the current run of failed flushes, or 0
  int64_t failedRun_ = 0;  // flushes failed in a row
  std::string failureText_;  // why the last flush failed, for the player
  std::chrono::steady_clock::time_point busySince_;
  SettingsOpenFailure openFailure_ = SettingsOpenFailure::None;
  bool saidUnsaved_ = false;  // the current run of failed flushes was said
};

// Opens the SQLite store for the game. A file that is no store of ours (another program's,
// corrupt, a newer schema) is moved aside to FILE.unreadable-YYYYMMDD-HHMMSS, never deleted,
// and a fresh store takes its place; a file that cannot be written at all leaves the settings
// in memory for the run. Either is said in one line to `notices` (the player's terminal), which
// also hears of later failures to save and of values of the wrong type; `log` has the details.
std::unique_ptr<SettingsStore> openSettingsStoreOrMemory(const std::string& file, Log& log, Log* notices = nullptr);

}  // namespace pobbly
