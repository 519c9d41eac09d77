#include "engine/backend/desktop/sqlite_settings_store.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "engine/backend/desktop/wal_checkpointer.h"
#include "engine/services/log.h"

// How the store stays durable and keeps disk waits off the frame.
//
// Each flush is one transaction on the main connection. In WAL mode a commit is a write() of
// the changed pages to the -wal file and nothing more, so it survives the process being killed
// at any instant: the kernel holds the bytes. The main connection runs with synchronous=OFF:
// in WAL mode NORMAL does not sync on commit either; its one fsync on the committing
// connection is the WAL header when the log starts again from the top after a checkpoint, and
// that fsync (0.1 to several ms) would land on whichever frame flushed next. Every fsync
// instead runs on the checkpoint thread: before a checkpoint it syncs the WAL, the checkpoint
// then copies the WAL's pages into the database on the thread's own connection (also at
// synchronous=OFF), and right after it the thread syncs the database; when the log has begun
// again from the top the thread syncs the WAL at once, standing in for the header sync the
// flush skipped. The syncs run outside SQLite's checkpoint lock, so the lock is held only for
// the copy: on a busy disk a sync may take seconds, and a lock held that long would keep the
// flusher from copying the WAL itself (below) and let the log grow with every flush.
//
// The trade-off against power loss (never against process kills): commits since the last
// checkpoint live in the page cache and may be lost, at most `checkpointFrames` frames or
// `quietDelay` of play; a torn commit is never replayed (WAL frames carry checksums). In the
// millisecond between a restart of the log and the thread's sync of it, a power cut on a disk
// that reorders writes could replay stale frames of the previous cycle; SQLite syncs that
// header inline to close this gap, and we trade it for flushes that never wait on the disk.
//
// The WAL begins again from the top only when a commit finds every frame copied into the
// database, which a checkpoint on the thread never achieves while flushes come back to back:
// commits land while it syncs, and the log would grow for ever. So once the WAL holds
// kWalBoundFrames frames, the thread leaves checkpoints to the flusher until a quiet pause
// (it stops starting them at half the bound),
// and the flusher, after its commit, copies what is left itself: a passive checkpoint on its
// own connection, which syncs nothing (synchronous=OFF) and copies only the latest version of
// each of the store's few pages, so it costs microseconds and never waits on the disk or on a
// lock (a checkpoint already running just makes it try again at the next flush). The next
// commit then begins the log again; the thread syncs the database and the log at once, which
// leaves a power cut in that millisecond the same exposure as the header sync above.
//
// The thread also keeps disk blocks reserved ahead of the end of the WAL (Linux fallocate, the
// file's size unchanged): a flush that appends to a growing WAL would otherwise wait for block
// allocation whenever it meets a page that the thread's fsync is writing back.

namespace pobbly {

namespace {

// Marks the file as ours ("Pob1"), so another program's database is never taken over.
constexpr int32_t kApplicationId = 0x506f6231;
constexpr int kSchemaVersion = 1;
// Small pages: a flush of one key writes one page to the WAL.
constexpr int kPageSize = 1024;
// The WAL's size in frames beyond which the flusher copies it into the database itself (about
// 1 MiB with the small pages).
constexpr int kWalBoundFrames = 1024;
// How long opening may wait for another process that holds the file.
constexpr int kOpenBusyMs = 1000;
// How long a flush may wait for another process's write lock before it gives up until the
// next flush (the keys stay dirty). Our own checkpoint thread never holds the lock that long.
constexpr std::chrono::microseconds kFlushBusyBudget{2000};

// The one table: each key with its type beside its value. (The check is spelled with OR: an
// IN list would build a temporary index, and its page cache, on every write.)
constexpr const char* kCreateTable =
    "CREATE TABLE settings("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type = 'int' OR type = 'bool' OR type = 'text'),"
    "  value NOT NULL"
    ") WITHOUT ROWID";

constexpr const char* kUpsert =
    "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

// Runs one statement, handing each row to onRow. Returns SQLite's result code, SQLITE_OK when
// every row was read.
int query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& onRow = {}) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (onRow) onRow(stmt);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : "";
}

// What an error while reading the file says about the file.
std::string describe(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return "is not a SQLite database";
    case SQLITE_CORRUPT:
      return "is corrupt";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "is locked by another program";
    case SQLITE_READONLY:
      return "is read-only";
    default:
      return "cannot be read";
  }
}

// What an error while opening says about what may be done with the file.
SettingsOpenFailure failureOf(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:  // a schema that is not ours: a missing column or table
    case SQLITE_SCHEMA:
      return SettingsOpenFailure::NotOurs;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return SettingsOpenFailure::Busy;
    default:
      return SettingsOpenFailure::CannotWrite;
  }
}

// "20261223-201500", the moment in UTC, for the name of a file set aside.
std::string stampNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::open(const std::string& file, std::string* error, Log* log) {
  SqliteSettingsOptions options;
  options.log = log;
  return open(file, error, options);
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::open(const std::string& file, std::string* error,
                                                               const SqliteSettingsOptions& options,
                                                               SettingsOpenFailure* failure) {
  std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file, options));
  std::string why;
  if (!store->openFile(&why)) {
    store->releaseConnection();
    if (error) *error = why;
    if (failure) *failure = store->openFailure_;
    return nullptr;
  }
  if (failure) *failure = SettingsOpenFailure::None;
  return store;
}

SqliteSettingsStore::SqliteSettingsStore(std::string file, const SqliteSettingsOptions& options)
    : file_(std::move(file)), options_(options) {}

SqliteSettingsStore::~SqliteSettingsStore() { close(); }

bool SqliteSettingsStore::openFile(std::string* error) {
  const std::string name = "settings file " + file_;
  std::filesystem::path path(file_);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      *error = "cannot create the folder of " + name + ": " + ec.message();
      openFailure_ = SettingsOpenFailure::CannotWrite;
      return false;
    }
  }

  int rc =
      sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = "cannot open " + name + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    openFailure_ =
        failureOf(rc) == SettingsOpenFailure::Busy ? SettingsOpenFailure::Busy : SettingsOpenFailure::CannotWrite;
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kOpenBusyMs);
  auto failed = [&](const std::string& what) {
    *error = name + " " + what + " (" + sqlite3_errmsg(db_) + ")";
    openFailure_ = failureOf(sqlite3_extended_errcode(db_));
    return false;
  };
  openFailure_ = SettingsOpenFailure::NotOurs;  // what the checks of the file's contents find

  // Read who the file belongs to before anything writes to it.
  int64_t applicationId = 0;
  int64_t version = 0;
  std::vector<std::string> tables;  // every schema object's name
  rc = query(db_, "PRAGMA application_id", [&](sqlite3_stmt* s) { applicationId = sqlite3_column_int64(s, 0); });
  if (rc == SQLITE_OK)
    rc = query(db_, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  if (rc == SQLITE_OK)
    rc = query(db_, "SELECT name FROM sqlite_master ORDER BY name",  // tables, indexes, views, triggers
               [&](sqlite3_stmt* s) { tables.push_back(columnText(s, 0)); });
  if (rc != SQLITE_OK) return failed(describe(rc));

  const bool fresh = applicationId == 0 && tables.empty();
  if (!fresh && applicationId != kApplicationId) {
    std::string list;
    for (const auto& t : tables) list += (list.empty() ? "" : ", ") + t;
    *error = name + " is another program's SQLite database (application id " + std::to_string(applicationId) +
             ", holding " + (list.empty() ? "nothing" : list) + "); it is left as it is";
    return false;
  }
  if (!fresh) {
    if (version > kSchemaVersion) {
      *error = name + " was written by a newer version of the game (schema " + std::to_string(version) +
               ", this one reads " + std::to_string(kSchemaVersion) + ")";
      return false;
    }
    std::string check;
    rc = query(db_, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) { check = columnText(s, 0); });
    if (rc != SQLITE_OK) return failed(describe(rc));
    if (check != "ok") {
      *error = name + " is corrupt (" + check + "); it is left as it is";
      return false;
    }
    if (std::find(tables.begin(), tables.end(), "settings") == tables.end()) {
      *error = name + " is corrupt (its settings table is missing); it is left as it is";
      return false;
    }
    // Its columns, before anything is written to the file.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) return failed("has a settings table of other columns");
  }
  if (sqlite3_db_readonly(db_, "main") == 1) {
    *error = name + " is read-only";
    openFailure_ = SettingsOpenFailure::CannotWrite;
    return false;
  }

  if (fresh) {
    rc = query(db_, ("PRAGMA page_size = " + std::to_string(kPageSize)).c_str());
    if (rc != SQLITE_OK) return failed("cannot be set up");
  }
  // See the top of this file for why the flushing connection never syncs. Set before the switch
  // to WAL: on a new file that switch is a rollback-journal transaction, which at SQLite's default
  // would sync the journal, its folder and the database four times while the game starts. The
  // database is synced by the checkpoint thread after its first copy of the WAL, or at close.
  query(db_, "PRAGMA synchronous = OFF");
  std::string mode;
  rc = query(db_, "PRAGMA journal_mode = WAL", [&](sqlite3_stmt* s) { mode = columnText(s, 0); });
  if (rc != SQLITE_OK) return failed("cannot switch to write-ahead logging");
  if (mode != "wal") {
    *error = name + " cannot use write-ahead logging (journal mode stays " + mode + ")";
    openFailure_ = SettingsOpenFailure::CannotWrite;
    return false;
  }
  if (fresh) {
    // One transaction: a kill part way leaves an empty file, which the next open sets up again.
    const std::string create = std::string("BEGIN IMMEDIATE;") + kCreateTable +
                               ";PRAGMA application_id = " + std::to_string(kApplicationId) +
                               ";PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";COMMIT;";
    rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      bool ok = failed("cannot be set up");
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return ok;
    }
  }
  if (!loadRows(error)) return false;

  const char* sql[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK", kUpsert};
  sqlite3_stmt** stmts[] = {&begin_, &commit_, &rollback_, &upsert_};
  for (int i = 0; i < 4; ++i) {
    rc = sqlite3_prepare_v3(db_, sql[i], -1, SQLITE_PREPARE_PERSISTENT, stmts[i], nullptr);
    if (rc != SQLITE_OK) return failed(describe(rc));
  }

  // The hook reports the WAL's size after each commit. Installing it also switches off
  // SQLite's automatic checkpoint on this connection (which would run inside a flush); a later
  // "PRAGMA wal_autocheckpoint" would remove the hook, so none follows.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteSettingsStore*>(self)->stats_.walFrames = frames;
        return SQLITE_OK;
      },
      this);
  // A flush may wait briefly for another process's write lock, in small steps, then gives up
  // until the next flush; SQLite's own busy timeout would sleep a whole millisecond first.
  sqlite3_busy_handler(
      db_,
      [](void* since, int attempts) {
        auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
        auto now = std::chrono::steady_clock::now();
        if (attempts == 0) start = now;
        if (now - start > kFlushBusyBudget) return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return 1;
      },
      &busySince_);

  sqlite3* checkpointDb = nullptr;
  rc = sqlite3_open_v2(file_.c_str(), &checkpointDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *error = "cannot open a second connection to " + name + ": " +
             (checkpointDb ? sqlite3_errmsg(checkpointDb) : sqlite3_errstr(rc));
    openFailure_ =
        failureOf(rc) == SettingsOpenFailure::Busy ? SettingsOpenFailure::Busy : SettingsOpenFailure::CannotWrite;
    sqlite3_close(checkpointDb);
    return false;
  }
  sqlite3_extended_result_codes(checkpointDb, 1);
  sqlite3_wal_autocheckpoint(checkpointDb, 0);
  query(checkpointDb, "PRAGMA synchronous = OFF");  // the thread syncs around the copy itself
  int pageSize = kPageSize;
  query(db_, "PRAGMA page_size", [&](sqlite3_stmt* st) { pageSize = sqlite3_column_int(st, 0); });
  checkpointer_ = std::make_unique<WalCheckpointer>(
      checkpointDb, file_ + "-wal",
      WalCheckpointer::Options{pageSize, options_.checkpointFrames, options_.quietDelay, kWalBoundFrames});
  return true;
}

bool SqliteSettingsStore::loadRows(std::string* error) {
  int rc = query(db_, "SELECT key, type, value FROM settings", [&](sqlite3_stmt* s) {
    std::string key = columnText(s, 0);
    std::string type = columnText(s, 1);
    int valueType = sqlite3_column_type(s, 2);
    int64_t n = sqlite3_column_int64(s, 2);
    if (type == "text") {
      values_[key] = SettingValue(std::in_place_type<std::string>, columnText(s, 2));
    } else if (type == "int" && valueType == SQLITE_INTEGER && n >= std::numeric_limits<int32_t>::min() &&
               n <= std::numeric_limits<int32_t>::max()) {
      values_[key] = SettingValue(std::in_place_type<int32_t>, static_cast<int32_t>(n));
    } else if (type == "bool" && valueType == SQLITE_INTEGER && (n == 0 || n == 1)) {
      values_[key] = SettingValue(std::in_place_type<bool>, n == 1);
    } else {
      report("ignoring key '" + key + "': its stored value does not fit type '" + type + "'");
    }
  });
  if (rc != SQLITE_OK) {
    *error = "settings file " + file_ + " " + describe(rc) + " (" + sqlite3_errmsg(db_) + ")";
    openFailure_ = failureOf(rc);
    return false;
  }
  return true;
}

void SqliteSettingsStore::flush() {
  ++flushCount_;
  if (checkpointer_ && checkpointer_->hasMessages()) reportCheckpointerMessages();
  if (dirty_.empty()) return;
  if (!db_) {  // closed: writes stay in memory
    dirty_.clear();
    return;
  }
  if (commitDirty()) {
    dirty_.clear();
    ++stats_.commits;
    if (lastFailure_ != 0) {
      report("flushes succeed again after " + std::to_string(failedRun_) + " failed");
      if (saidUnsaved_) notice("settings are saved to " + file_ + " again");
      lastFailure_ = 0;
      failedRun_ = 0;
      saidUnsaved_ = false;
    }
  } else {
    ++stats_.failedFlushes;
    ++failedRun_;
  }
}

bool SqliteSettingsStore::commitDirty() {
  auto fail = [&](int rc, const char* what) {
    failureText_ = describeFailure(rc);  // before the rollback touches the files
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    if (rc != lastFailure_) {  // once per kind of failure, not once per frame
      report(std::string("flush failed ") + what + ", keys stay unsaved until the next flush: " + sqlite3_errmsg(db_));
      lastFailure_ = rc;
    }
    // The player hears of it once a run of failed flushes, and again when flushes succeed;
    // another copy of the game holding the file briefly is no news.
    if (!saidUnsaved_ && failureOf(rc) != SettingsOpenFailure::Busy) {
      saidUnsaved_ = true;
      notice("settings cannot be saved to " + file_ + " (" + failureText_ +
             "); they are kept in memory and saved once the file can be written again");
    }
    return false;
  };

  int rc = sqlite3_step(begin_);
  sqlite3_reset(begin_);
  if (rc != SQLITE_DONE) return fail(rc, "to begin");

  for (const auto& key : dirty_) {
    const SettingValue& value = values_.find(key)->second;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const auto* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_text(upsert_, 2, "int", 3, SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (const auto* b = std::get_if<bool>(&value)) {
      sqlite3_bind_text(upsert_, 2, "bool", 4, SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 3, *b ? 1 : 0);
    } else {
      const auto& s = std::get<std::string>(value);
      sqlite3_bind_text(upsert_, 2, "text", 4, SQLITE_STATIC);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) return fail(rc, "writing a key");
  }

  rc = sqlite3_step(commit_);
  sqlite3_reset(commit_);
  if (rc != SQLITE_DONE) return fail(rc, "to commit");
  checkpointer_->committed(stats_.walFrames);
  if (stats_.walFrames >= kWalBoundFrames && !checkpointer_->running()) {
    int logFrames = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) == SQLITE_OK) {
      ++stats_.flusherCheckpoints;
      checkpointer_->databaseCopied();
    }
  }
  return true;
}

std::string SqliteSettingsStore::describeFailure(int rc) const {
  // SQLite calls a write past the file size limit (ulimit -f, with SIGXFSZ ignored: EFBIG) an
  // I/O error and keeps no errno for it; both it and a full disk are said as a full disk, so
  // the player hears what to free.
  if ((rc & 0xff) == SQLITE_FULL) return "the disk is full";
  if ((rc & 0xff) == SQLITE_IOERR) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      std::error_code ec;
      const uintmax_t wal = std::filesystem::file_size(file_ + "-wal", ec);
      const uintmax_t room = 64 * 1024;  // a failed commit stops this near the limit
      if (!ec && wal + room > limit.rlim_cur)
        return "the disk is full for this program: no file may pass " + std::to_string(limit.rlim_cur) +
               " bytes (" + std::strerror(EFBIG) + ")";
    }
    struct statvfs fs {};
    const std::string folder = std::filesystem::path(file_).parent_path().string();
    if (statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0 && fs.f_bavail == 0)
      return "the disk is full";
  }
  return sqlite3_errmsg(db_);
}

void SqliteSettingsStore::close() {
  if (!db_) return;
  flush();
  if (!dirty_.empty())
    notice("settings not saved to " + file_ + ": " + std::to_string(dirty_.size()) +
           (dirty_.size() == 1 ? " changed key is" : " changed keys are") + " lost as the game ends (" +
           failureText_ + ")");
  if (checkpointer_) {
    reportCheckpointerMessages();
    stats_.checkpoints = checkpointer_->checkpoints();
    stats_.walRestarts = checkpointer_->restarts();
    checkpointer_.reset();  // joins the thread and closes its connection
  }
  // The last checkpoint runs here, so it syncs like the checkpoint thread does.
  query(db_, "PRAGMA synchronous = NORMAL");
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) report(std::string("final checkpoint failed: ") + sqlite3_errmsg(db_));
  releaseConnection();
}

void SqliteSettingsStore::releaseConnection() {
  checkpointer_.reset();
  for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_ && sqlite3_close(db_) != SQLITE_OK) report(std::string("close failed: ") + sqlite3_errmsg(db_));
  db_ = nullptr;
}

SqliteSettingsStore::Stats SqliteSettingsStore::stats() const {
  Stats s = stats_;
  if (checkpointer_) {
    s.checkpoints = checkpointer_->checkpoints();
    s.walRestarts = checkpointer_->restarts();
  }
  return s;
}

void SqliteSettingsStore::report(const std::string& line) {
  if (options_.log) options_.log->write("settings store " + file_ + ": " + line);
}

void SqliteSettingsStore::reportCheckpointerMessages() {
  for (const auto& line : checkpointer_->takeMessages()) report(line);
}

std::unique_ptr<SettingsStore> openSettingsStoreOrMemory(const std::string& file, Log& log, Log* notices) {
  Log& say = notices ? *notices : log;
  SqliteSettingsOptions options;
  options.log = &log;
  std::string error;
  SettingsOpenFailure failure = SettingsOpenFailure::None;
  auto opened = [&](std::unique_ptr<SqliteSettingsStore> store) {
    store->setNotices(&say);
    return std::unique_ptr<SettingsStore>(std::move(store));
  };
  if (auto store = SqliteSettingsStore::open(file, &error, options, &failure)) return opened(std::move(store));

  if (failure == SettingsOpenFailure::NotOurs) {
    // Set the file aside under a name of its own (never over an earlier one), with its WAL and
    // shared-memory files, and start afresh.
    std::string aside = file + ".unreadable-" + stampNow();
    for (int n = 2; std::filesystem::exists(aside); ++n)
      aside = file + ".unreadable-" + stampNow() + "-" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (!ec) {
      for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(file + suffix, ignored))
          std::filesystem::rename(file + suffix, aside + suffix, ignored);
      }
      std::string again;
      if (auto store = SqliteSettingsStore::open(file, &again, options)) {
        say.write(error + "; it was moved to " + aside + " and a fresh store is used");
        return opened(std::move(store));
      }
      error += "; it was moved to " + aside + ", but a fresh store cannot be made either: " + again;
    } else {
      error += "; it cannot be moved aside (" + ec.message() + ")";
    }
  }
  say.write(error + "; settings are kept in memory for this run and will not be saved");
  auto memory = std::make_unique<MemorySettingsStore>();
  memory->setNotices(&say);
  return memory;
}

}  // namespace pobbly
