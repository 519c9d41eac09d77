#include "engine/backend/desktop/wal_checkpointer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pobbly {

WalCheckpointer::WalCheckpointer(sqlite3* db, std::string walFile, const Options& options)
    : db_(db),
      walFile_(std::move(walFile)),
      frameBytes_(options.pageSize + kWalFrameHeader),
      frames_(options.checkpointFrames),
      quiet_(options.quietDelay),
      boundFrames_(options.boundFrames),
      lastCommit_(Clock::now()),
      thread_([this] { run(); }) {}

WalCheckpointer::~WalCheckpointer() {
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
  cv_.notify_one();
  thread_.join();
  if (walFd_ >= 0) ::close(walFd_);
  sqlite3_close(db_);
}

void WalCheckpointer::committed(int walFrames) {
  bool wake;
  {
    std::lock_guard lk(m_);
    // A count below the last one means this commit began the log again from the top.
    const bool restarted = walFrames < walFrames_;
    const int appended = restarted ? walFrames : walFrames - walFrames_;
    if (restarted) {
      restarted_ = true;
      restarts_.fetch_add(1, std::memory_order_relaxed);
    }
    wake = restarted || newFrames_ == 0 || (newFrames_ < frames_ && newFrames_ + appended >= frames_) ||
           walBytes(walFrames) + kReserveMargin > reserved_;
    newFrames_ += appended;
    walFrames_ = walFrames;
    ++commits_;
    lastCommit_ = Clock::now();
  }
  if (wake) cv_.notify_one();
}

std::vector<std::string> WalCheckpointer::takeMessages() {
  std::lock_guard lk(m_);
  hasMessages_ = false;
  return std::exchange(messages_, {});
}

void WalCheckpointer::databaseCopied() {
  {
    std::lock_guard lk(m_);
    syncDatabase_ = true;
  }
  cv_.notify_one();
}

void WalCheckpointer::run() {
  std::unique_lock lk(m_);
  while (!stop_) {
    const auto now = Clock::now();
    const bool sync = restarted_;
    const bool reserve = walBytes(walFrames_) + kReserveMargin > reserved_;
    const bool pending = newFrames_ > 0 || retry_;
    // Past the bound, commits still coming are the flusher's to copy (see the top of
    // sqlite_settings_store.cpp). (From half the bound on, so that a pass of its own is over by
    // the time the flusher reaches the bound and would find the checkpoint lock taken.)
    const bool full = newFrames_ >= frames_ && walFrames_ < boundFrames_ / 2;
    const auto quietAt = std::max(lastCommit_ + quiet_, notBefore_);
    const bool due = pending && now >= notBefore_ && (full || now >= quietAt);
    const bool syncDb = syncDatabase_;
    if (!sync && !reserve && !due && !syncDb) {
      if (pending) {
        cv_.wait_until(lk, full ? notBefore_ : quietAt);
      } else {
        cv_.wait(lk);
      }
      continue;
    }
    restarted_ = false;
    syncDatabase_ = false;
    if (due) {
      newFrames_ = 0;
      retry_ = false;
    }
    const int64_t want = walBytes(walFrames_) + kReserveStep;
    lk.unlock();
    if (sync || reserve) openWal();
    if (sync && walFd_ >= 0 && fdatasync(walFd_) != 0) fail(errno, "syncing the WAL");
    if (reserve) reserveTo(want);
    if (due) {
      // The WAL is synced before its pages are copied into the database; commits that land
      // between the sync and the copy reach the database with their frames not yet synced,
      // the same exposure as the flusher's own copy, closed by the database sync just after.
      if (!sync) openWal();
      if (!sync && walFd_ >= 0 && fdatasync(walFd_) != 0) fail(errno, "syncing the WAL");
      running_.store(true, std::memory_order_release);
      checkpoint();
      running_.store(false, std::memory_order_release);
    }
    if (syncDb || due) syncDatabaseFile();
    lk.lock();
  }
}

// The thread's own descriptor on the -wal file, for fdatasync and fallocate only. (Never on
// the database or -shm file: closing a descriptor drops every POSIX lock the process holds
// on that file, SQLite's included; SQLite keeps no locks on the -wal file.)
void WalCheckpointer::openWal() {
  if (walFd_ < 0) walFd_ = ::open(walFile_.c_str(), O_RDWR | O_CLOEXEC);
}

// Syncs the database file through the thread's own connection's handle on it.
void WalCheckpointer::syncDatabaseFile() {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return;
  int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
  if (rc != SQLITE_OK) fail(rc, sqlite3_errstr(rc), "syncing the database");
}

void WalCheckpointer::reserveTo(int64_t want) {
  int64_t from;
  {
    std::lock_guard lk(m_);
    from = reserved_;
    reserved_ = std::max(reserved_, want);  // set even when it fails: no retry on every wake
  }
  if (walFd_ < 0 || want <= from) return;
#ifdef __linux__
  if (fallocate(walFd_, FALLOC_FL_KEEP_SIZE, from, want - from) != 0 && errno != EOPNOTSUPP)
    fail(errno, "reserving WAL space");
#endif
}

void WalCheckpointer::checkpoint() {
  int64_t commitsBefore;
  {
    std::lock_guard lk(m_);
    commitsBefore = commits_;
  }
  int logFrames = 0;
  int copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
  if (rc == SQLITE_BUSY) {  // another process is checkpointing: again after a pause
    std::lock_guard lk(m_);
    retryLater();
    return;
  }
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db_), "checkpoint");
  checkpoints_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lk(m_);
  // Frames the flusher did not commit (left by a killed run) count too, so that the restart
  // past them is seen; only while no commit came meanwhile, which may have restarted the log.
  if (commits_ == commitsBefore) walFrames_ = std::max(walFrames_, logFrames);
}

void WalCheckpointer::fail(int error, const char* what) { fail(100000 + error, std::strerror(error), what); }

void WalCheckpointer::retryLater() {
  retry_ = true;
  notBefore_ = Clock::now() + quiet_;
}

void WalCheckpointer::fail(int code, const char* detail, const char* what) {
  std::lock_guard lk(m_);
  retryLater();
  if (code == lastError_) return;  // said once until it changes
  lastError_ = code;
  messages_.push_back(std::string(what) + " failed: " + detail);
  hasMessages_ = true;
}

}  // namespace pobbly
