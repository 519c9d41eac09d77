// The board in one SQLite file (WAL). One writer thread commits the uploads that queued up
// while the previous commit was syncing in one transaction, so many uploads share one sync;
// each is answered only after its commit; proven scores (table proven, with the games that
// proved them in proven_games, and the proof of each device's proven score in games) go the same
// way, and so do the replay keys of the requests that
// write (table seen, each with its expiry; an upload's key is committed before or with the
// upload). Expired rows are pruned as commits go. Reads are served from a MemoryBoard that is
// updated after each commit, so they never wait for the disk and never see an undurable score;
// the seen-set is checked in memory (MemoryGuard), loaded from the file when it opens. Rank
// queries, which are reads, never enter it. A kept game's bytes stay in the file, read on a
// connection of their own; memory holds only its id.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/src/memory_board.h"
#include "server/src/memory_guard.h"
#include "server/src/store.h"

namespace rankd {

class SqliteStore : public Store {
 public:
  SqliteStore(std::string path, AdmissionLimits limits, Ranking ranking = Ranking::All);
  ~SqliteStore() override;

  // Opens (or creates) the file and loads the board; false with the reason in `error`.
  bool open(std::string& error);

  Admission admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) override;
  Admission admitAndRank(std::string_view address, std::string_view imei, size_t count,
                         std::optional<RankAnswer>& answer) override;
  std::optional<RankAnswer> rank(std::string_view imei, size_t count) override;
  std::optional<TopPage> top(size_t offset, size_t limit, std::string_view search) override;
  std::optional<std::string> boardVersion() override { return std::to_string(board_.version()); }
  Admission admitSearch(std::string_view address) override;
  void submit(Upload upload, std::function<void(bool durable)> done) override;
  void prove(std::string_view imei, int64_t score, const ProvenGame& game, std::function<void(Proving)> done) override;
  std::optional<KeptGame> game(const GameId& id) override;
  std::optional<KeptGames> keptGames() override;
  std::optional<std::string> ticketSecret(const std::string& made) override;
  bool healthy() override;
  void close() override;

 private:
  // An upload, a proven score (then only the upload's imei and score count, with the game), a
  // replay key to keep (then only `key`), or the ticket secret to keep unless one is (`key.key`
  // the one made; `secret` is given the one kept).
  enum class Kind { Upload, Proof, Seen, Secret };
  struct Pending {
    Kind kind = Kind::Upload;
    Upload upload;
    std::function<void(bool)> done;  // for a proof: whether it was durable
    ProvenGame key;                  // the game proven, or the replay key and its expiry
    std::function<void(Proving)> proved;
    std::function<void(std::optional<std::string>)> secret;
  };
  // A proven score a commit kept, with the game kept for it.
  struct ProvenNow {
    std::string imei;
    int64_t score;
    std::optional<GameId> game;
  };
  void enqueue(Pending pending);
  void writeLoop();
  bool commitBatch(std::vector<Pending>& batch, std::vector<std::pair<std::string, Record>>& out,
                   std::vector<ProvenNow>& proven, std::vector<Proving>& provings, std::vector<std::string>& secrets,
                   KeptGames& keptChange);
  bool step(sqlite3_stmt* statement);
  bool exec(const char* sql);
  bool addColumn(const char* table, const char* column, const char* type);
  static std::optional<GameId> gameColumn(sqlite3_stmt* statement, int column);
  // Whether the path still names the file that was opened; once it does not (deleted, or
  // replaced by another file), nothing more is acknowledged: it would be lost at the next start.
  bool stillTheOpenFile();

  std::string path_;
  MemoryGuard guard_;
  MemoryBoard board_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* prove_ = nullptr;
  sqlite3_stmt* readProven_ = nullptr;
  sqlite3_stmt* keepProof_ = nullptr;
  sqlite3_stmt* dropProof_ = nullptr;
  sqlite3_stmt* keepGame_ = nullptr;
  sqlite3_stmt* keepSeen_ = nullptr;
  sqlite3_stmt* gameInForce_ = nullptr;  // whether a game's (or a ticket's) key is kept and in force
  sqlite3_stmt* keepSecret_ = nullptr;
  sqlite3_stmt* readSecret_ = nullptr;
  int64_t prunedAt_ = 0;  // when expired rows were last deleted
  uint64_t nextReached_ = 1;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Pending> queue_;
  bool closing_ = false;
  bool failed_ = false;  // the last commit failed
  bool gone_ = false;    // the path no longer names the open file
  dev_t device_ = 0;     // the open file's identity
  ino_t inode_ = 0;
  std::thread writer_;
  // The connection kept games are read on, one read at a time.
  std::mutex readMutex_;
  sqlite3* reader_ = nullptr;
  sqlite3_stmt* readGame_ = nullptr;
  std::atomic<int64_t> keptCount_{0};
  std::atomic<int64_t> keptBytes_{0};
};

}  // namespace rankd
