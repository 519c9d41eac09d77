// The SQLite settings store's background thread: WAL checkpoints on a connection of its own,
// after enough committed frames or after a quiet pause in the commits, the syncs the flushes
// skip, and disk blocks reserved ahead of the WAL's end. Why the store works this way is told
// at the top of sqlite_settings_store.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace pobbly {

class WalCheckpointer {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    int pageSize = 1024;              // the database's page size, for the WAL's frame size
    int checkpointFrames = 128;       // a checkpoint starts once this many frames were committed...
    std::chrono::milliseconds quietDelay{250};  // ...or once no commit came for this long
    // From half this many frames in the WAL on, the thread leaves checkpoints to the flusher,
    // which copies the WAL itself once it holds them all.
    int boundFrames = 1024;
  };

  // Takes `db` (a connection of its own on the store's file) and closes it when destroyed.
  WalCheckpointer(sqlite3* db, std::string walFile, const Options& options);
  // Stops and joins the thread, then closes its descriptor and connection.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Called by the flushing thread after a commit that left `walFrames` frames in the WAL.
  void committed(int walFrames);
  // The flusher copied frames into the database without a sync: the thread syncs it.
  void databaseCopied();
  // A checkpoint of the thread's is under way.
  bool running() const { return running_.load(std::memory_order_acquire); }

  // Failures wait here until the store's own thread collects them, since Log is not shared
  // across threads; each is said once until it changes.
  bool hasMessages() const { return hasMessages_.load(std::memory_order_relaxed); }
  std::vector<std::string> takeMessages();

  int64_t checkpoints() const { return checkpoints_.load(); }
  int64_t restarts() const { return restarts_.load(); }

 private:
  static constexpr int kWalFrameHeader = 24;
  static constexpr int64_t kWalHeader = 32;
  // Reserve another kReserveStep once the WAL comes within kReserveMargin of the reserved end.
  static constexpr int64_t kReserveMargin = 512 * 1024;
  static constexpr int64_t kReserveStep = 1024 * 1024;

  int64_t walBytes(int frames) const { return kWalHeader + int64_t{frames} * frameBytes_; }
  void run();
  void openWal();
  void syncDatabaseFile();
  void reserveTo(int64_t want);
  void checkpoint();
  // An errno failure; its code is kept apart from SQLite's result codes.
  void fail(int error, const char* what);
  void fail(int code, const char* detail, const char* what);
  // Under m_: one more pass, not before a quiet delay from now, so a failing disk is not spun on.
  void retryLater();

  sqlite3* db_;
  const std::string walFile_;
  const int frameBytes_;
  const int frames_;
  const std::chrono::milliseconds quiet_;
  const int boundFrames_;
  int walFd_ = -1;  // used on the thread only

  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool retry_ = true;  // one pass soon after opening: a killed run may have left a long WAL
  bool restarted_ = false;
  int newFrames_ = 0;  // frames committed since the last checkpoint started
  int walFrames_ = 0;  // frames in the WAL after the last commit
  int64_t commits_ = 0;
  int64_t reserved_ = 0;  // bytes of the WAL file with disk blocks reserved
  Clock::time_point lastCommit_;
  Clock::time_point notBefore_;  // no pass before this, after a failure
  std::vector<std::string> messages_;
  int lastError_ = 0;
  std::atomic<bool> hasMessages_{false};
  std::atomic<int64_t> checkpoints_{0};
  std::atomic<int64_t> restarts_{0};
  std::atomic<bool> running_{false};
  bool syncDatabase_ = false;
  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace pobbly
