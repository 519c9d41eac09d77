#include "server/src/sqlite_store.h"

#include <ctime>
#include <unordered_map>

namespace rankd {

namespace {
// A batch bounds how long the first upload of a full queue waits for the others.
constexpr size_t kMaxBatch = 4096;
}  // namespace

SqliteStore::SqliteStore(std::string path, AdmissionLimits limits, Ranking ranking)
    : path_(std::move(path)), guard_(limits), board_(ranking) {}

SqliteStore::~SqliteStore() { close(); }

bool SqliteStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SqliteStore::open(std::string& error) {
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    error = "cannot open " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(db_, 5000);
  // WAL with FULL synchronisation syncs the log at every commit: a commit that returned is on
  // the disk.
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
      !exec("CREATE TABLE IF NOT EXISTS scores ("
            " imei TEXT PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL,"
            " reached INTEGER NOT NULL)") ||
      sqlite3_prepare_v2(db_,
                         "INSERT INTO scores (imei, name, score, reached) VALUES (?, ?, ?, ?)"
                         " ON CONFLICT (imei) DO UPDATE SET name = excluded.name,"
                         " score = excluded.score, reached = excluded.reached",
                         -1, &upsert_, nullptr) != SQLITE_OK ||
      !exec("CREATE TABLE IF NOT EXISTS proven (imei TEXT PRIMARY KEY, score INTEGER NOT NULL)") ||
      sqlite3_prepare_v2(db_,
                         "INSERT INTO proven (imei, score) VALUES (?, ?)"
                         " ON CONFLICT (imei) DO UPDATE SET score = max(score, excluded.score)",
                         -1, &prove_, nullptr) != SQLITE_OK) {
    error = "cannot set up " + path_ + ": " + sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_stmt* load = nullptr;
  sqlite3_prepare_v2(db_, "SELECT imei, name, score, reached FROM scores", -1, &load, nullptr);
  while (load && sqlite3_step(load) == SQLITE_ROW) {
    Record record{reinterpret_cast<const char*>(sqlite3_column_text(load, 1)), sqlite3_column_int64(load, 2),
                  static_cast<uint64_t>(sqlite3_column_int64(load, 3))};
    board_.put(reinterpret_cast<const char*>(sqlite3_column_text(load, 0)), record);
    nextReached_ = std::max(nextReached_, record.reached + 1);
  }
  sqlite3_finalize(load);
  load = nullptr;
  sqlite3_prepare_v2(db_, "SELECT imei, score FROM proven", -1, &load, nullptr);
  while (load && sqlite3_step(load) == SQLITE_ROW)
    board_.prove(reinterpret_cast<const char*>(sqlite3_column_text(load, 0)), sqlite3_column_int64(load, 1));
  sqlite3_finalize(load);
  writer_ = std::thread([this] { writeLoop(); });
  return true;
}

Admission SqliteStore::admit(std::string_view address, std::string_view imei, std::string_view replayKey) {
  return guard_.admit(address, imei, replayKey, static_cast<int64_t>(std::time(nullptr)));
}

std::optional<RankAnswer> SqliteStore::rank(std::string_view imei, size_t count) { return board_.rank(imei, count); }

std::optional<TopPage> SqliteStore::top(size_t offset, size_t limit, std::string_view search) {
  return board_.top(offset, limit, search);
}

void SqliteStore::submit(Upload upload, std::function<void(bool)> done) {
  enqueue({std::move(upload), std::move(done), false});
}

void SqliteStore::prove(std::string_view imei, int64_t score, std::function<void(bool)> done) {
  enqueue({Upload{std::string(imei), {}, score}, std::move(done), true});
}

void SqliteStore::enqueue(Pending pending) {
  {
    std::lock_guard lock(mutex_);
    if (!closing_) {
      queue_.push_back(std::move(pending));
      wake_.notify_one();
      return;
    }
  }
  pending.done(false);
}

bool SqliteStore::healthy() {
  std::lock_guard lock(mutex_);
  return db_ && !closing_ && !failed_;
}

bool SqliteStore::commitBatch(std::vector<Pending>& batch, std::vector<std::pair<std::string, Record>>& out,
                              std::vector<std::pair<std::string, int64_t>>& proven) {
  proven.clear();
  // The records as they stand after each upload of the batch, in order.
  std::unordered_map<std::string, Record> latest;
  uint64_t reached = nextReached_;
  if (!exec("BEGIN")) return false;
  for (Pending& pending : batch) {
    const Upload& up = pending.upload;
    if (pending.proof) {
      sqlite3_reset(prove_);
      sqlite3_bind_text(prove_, 1, up.imei.data(), static_cast<int>(up.imei.size()), SQLITE_STATIC);
      sqlite3_bind_int64(prove_, 2, up.score);
      if (sqlite3_step(prove_) != SQLITE_DONE) {
        sqlite3_reset(prove_);
        exec("ROLLBACK");
        return false;
      }
      proven.emplace_back(up.imei, up.score);
      continue;
    }
    auto known = latest.find(up.imei);
    std::optional<Record> before;
    if (known != latest.end())
      before = known->second;
    else
      before = board_.find(up.imei);
    Record record = before.value_or(Record{});
    record.name = up.name;
    if (!before || up.score > before->score) {
      record.score = up.score;
      record.reached = reached++;
    }
    latest[up.imei] = record;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, up.imei.data(), static_cast<int>(up.imei.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, record.name.data(), static_cast<int>(record.name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(upsert_, 3, record.score);
    sqlite3_bind_int64(upsert_, 4, static_cast<int64_t>(record.reached));
    if (sqlite3_step(upsert_) != SQLITE_DONE) {
      sqlite3_reset(upsert_);
      exec("ROLLBACK");
      return false;
    }
  }
  sqlite3_reset(upsert_);
  sqlite3_reset(prove_);
  if (!exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  nextReached_ = reached;
  out.assign(latest.begin(), latest.end());
  return true;
}

void SqliteStore::writeLoop() {
  std::vector<Pending> batch;
  std::vector<std::pair<std::string, Record>> committed;
  std::vector<std::pair<std::string, int64_t>> proven;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      if (queue_.size() <= kMaxBatch) {
        batch.swap(queue_);
      } else {
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + kMaxBatch));
        queue_.erase(queue_.begin(), queue_.begin() + kMaxBatch);
      }
    }
    bool durable = commitBatch(batch, committed, proven);
    if (durable) {
      for (const auto& [imei, score] : proven) board_.prove(imei, score);
      for (const auto& [imei, record] : committed) board_.put(imei, record);
    }
    {
      std::lock_guard lock(mutex_);
      failed_ = !durable;
    }
    for (Pending& pending : batch) pending.done(durable);
    batch.clear();
  }
}

void SqliteStore::close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_ && !writer_.joinable() && !db_) return;
    closing_ = true;
    wake_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (prove_) sqlite3_finalize(prove_);
  prove_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace rankd
