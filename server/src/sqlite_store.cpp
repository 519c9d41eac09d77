#include "server/src/sqlite_store.h"

#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <ctime>
#include <future>
#include <iostream>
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

bool SqliteStore::addColumn(const char* table, const char* column, const char* type) {
  // A file made before the column existed gains it; one that has it is left as it is.
  sqlite3_stmt* probe = nullptr;
  const std::string select = std::string("SELECT ") + column + " FROM " + table + " LIMIT 0";
  const bool present = sqlite3_prepare_v2(db_, select.c_str(), -1, &probe, nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  if (present) return true;
  const std::string alter = std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type;
  return exec(alter.c_str());
}

std::optional<GameId> SqliteStore::gameColumn(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return gameIdOf(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
}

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
      // The game kept for each proven score: its id (NULL for a score proven before games were
      // kept) and the size of its proof, whose bytes are in the table games.
      !addColumn("proven", "game", "TEXT") || !addColumn("proven", "game_bytes", "INTEGER NOT NULL DEFAULT 0") ||
      !exec("CREATE TABLE IF NOT EXISTS games (game TEXT PRIMARY KEY, version TEXT NOT NULL, proof BLOB NOT NULL)") ||
      sqlite3_prepare_v2(db_, "SELECT score, game, game_bytes FROM proven WHERE imei = ?", -1, &readProven_,
                         nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_,
                         "INSERT INTO proven (imei, score, game, game_bytes) VALUES (?1, ?2, ?3, ?4)"
                         " ON CONFLICT (imei) DO UPDATE SET score = ?2, game = ?3, game_bytes = ?4",
                         -1, &prove_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO games (game, version, proof) VALUES (?, ?, ?)", -1,
                         &keepProof_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "DELETE FROM games WHERE game = ?", -1, &dropProof_, nullptr) != SQLITE_OK ||
      // The games that proved a score, until no proof of them can be accepted; a row of an
      // expired game is taken over by the game again (it would not pass the clock check).
      !exec("CREATE TABLE IF NOT EXISTS proven_games (game TEXT PRIMARY KEY, expires INTEGER NOT NULL)") ||
      !exec("CREATE INDEX IF NOT EXISTS proven_games_expires ON proven_games (expires)") ||
      sqlite3_prepare_v2(db_,
                         "INSERT INTO proven_games (game, expires) VALUES (?1, ?2) ON CONFLICT (game) DO UPDATE"
                         " SET expires = excluded.expires WHERE proven_games.expires <= ?3",
                         -1, &keepGame_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "SELECT 1 FROM proven_games WHERE game = ?1 AND expires > ?2", -1, &gameInForce_,
                         nullptr) != SQLITE_OK ||
      // The secret every ticket's MAC is made with: made once, by the first server that asks.
      !exec("CREATE TABLE IF NOT EXISTS secrets (name TEXT PRIMARY KEY, value TEXT NOT NULL)") ||
      sqlite3_prepare_v2(db_, "INSERT INTO secrets (name, value) VALUES ('ticket', ?) ON CONFLICT (name) DO NOTHING",
                         -1, &keepSecret_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "SELECT value FROM secrets WHERE name = 'ticket'", -1, &readSecret_, nullptr) !=
          SQLITE_OK ||
      // The replay keys of the requests that write, until their time stamps expire.
      !exec("CREATE TABLE IF NOT EXISTS seen (key TEXT PRIMARY KEY, expires INTEGER NOT NULL)") ||
      !exec("CREATE INDEX IF NOT EXISTS seen_expires ON seen (expires)") ||
      sqlite3_prepare_v2(db_,
                         "INSERT INTO seen (key, expires) VALUES (?, ?)"
                         " ON CONFLICT (key) DO UPDATE SET expires = max(expires, excluded.expires)",
                         -1, &keepSeen_, nullptr) != SQLITE_OK) {
    error = "cannot set up " + path_ + ": " + sqlite3_errmsg(db_);
    return false;
  }
  struct stat opened {};
  if (::stat(path_.c_str(), &opened) != 0) {
    error = "cannot find " + path_ + " after opening it";
    return false;
  }
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  // The board goes into memory as it is read, and is sorted once at the end.
  auto text = [](sqlite3_stmt* statement, int column) {
    return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                            static_cast<size_t>(sqlite3_column_bytes(statement, column)));
  };
  sqlite3_stmt* load = nullptr;
  // Rows are never deleted, so the largest rowid is about the count, and costs no scan (an odd
  // one is only a hint: the board grows past it as needed).
  sqlite3_prepare_v2(db_, "SELECT max(rowid) FROM scores", -1, &load, nullptr);
  if (load && sqlite3_step(load) == SQLITE_ROW)
    board_.reserve(static_cast<size_t>(std::clamp<int64_t>(sqlite3_column_int64(load, 0), 0, int64_t{1} << 26)));
  sqlite3_finalize(load);
  load = nullptr;
  sqlite3_prepare_v2(db_, "SELECT imei, name, score, reached FROM scores", -1, &load, nullptr);
  while (load && sqlite3_step(load) == SQLITE_ROW) {
    const auto reached = static_cast<uint64_t>(sqlite3_column_int64(load, 3));
    board_.load(text(load, 0), text(load, 1), sqlite3_column_int64(load, 2), reached);
    nextReached_ = std::max(nextReached_, reached + 1);
  }
  sqlite3_finalize(load);
  load = nullptr;
  sqlite3_prepare_v2(db_, "SELECT imei, score, game, game_bytes FROM proven", -1, &load, nullptr);
  while (load && sqlite3_step(load) == SQLITE_ROW) {
    std::optional<GameId> game = gameColumn(load, 2);
    board_.loadProven(text(load, 0), sqlite3_column_int64(load, 1), game);
    if (game) {
      keptCount_ += 1;
      keptBytes_ += sqlite3_column_int64(load, 3);
    }
  }
  sqlite3_finalize(load);
  board_.finishLoading();
  // Kept games are read on a connection of their own, beside the writer's: WAL lets it read what
  // is committed while a commit goes on.
  if (sqlite3_open_v2(path_.c_str(), &reader_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(reader_, "SELECT version, proof FROM games WHERE game = ?", -1, &readGame_, nullptr) !=
          SQLITE_OK) {
    error = "cannot read " + path_ + ": " + (reader_ ? sqlite3_errmsg(reader_) : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(reader_, 5000);
  // The replay keys still in force go back into the seen-set: a request accepted before a
  // restart is refused after it for as long as its time stamp is acceptable.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  load = nullptr;
  sqlite3_prepare_v2(db_, "SELECT key, expires FROM seen WHERE expires > ?", -1, &load, nullptr);
  if (load) sqlite3_bind_int64(load, 1, now);
  while (load && sqlite3_step(load) == SQLITE_ROW)
    guard_.remember({reinterpret_cast<const char*>(sqlite3_column_text(load, 0)), sqlite3_column_int64(load, 1)},
                    now);
  sqlite3_finalize(load);
#if defined(__GLIBC__)
  // The load's sorting buffers are freed by now; their pages go back to the system rather than
  // staying in the process's size.
  malloc_trim(0);
#endif
  writer_ = std::thread([this] { writeLoop(); });
  return true;
}

Admission SqliteStore::admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) {
  Admission admission = guard_.admit(address, imei, replayKey, static_cast<int64_t>(std::time(nullptr)));
  // On disk with the next commit: before or with the upload that follows it.
  if (admission == Admission::Admitted) enqueue({.kind = Kind::Seen, .key = {replayKey.text, replayKey.expires}});
  return admission;
}

Admission SqliteStore::admitAndRank(std::string_view address, std::string_view imei, size_t count,
                                    std::optional<RankAnswer>& answer) {
  Admission admission = guard_.admitRead(address, imei, static_cast<int64_t>(std::time(nullptr)));
  if (admission == Admission::Admitted) answer = board_.rank(imei, count);
  return admission;
}

Admission SqliteStore::admitSearch(std::string_view address) {
  return guard_.admitSearch(address, static_cast<int64_t>(std::time(nullptr)));
}

std::optional<RankAnswer> SqliteStore::rank(std::string_view imei, size_t count) { return board_.rank(imei, count); }

std::optional<TopPage> SqliteStore::top(size_t offset, size_t limit, std::string_view search) {
  return board_.top(offset, limit, search);
}

void SqliteStore::submit(Upload upload, std::function<void(bool)> done) {
  enqueue({.kind = Kind::Upload, .upload = std::move(upload), .done = std::move(done)});
}

void SqliteStore::prove(std::string_view imei, int64_t score, const ProvenGame& game,
                        std::function<void(Proving)> done) {
  enqueue({.kind = Kind::Proof, .upload = Upload{std::string(imei), {}, score}, .key = game, .proved = std::move(done)});
}

std::optional<KeptGame> SqliteStore::game(const GameId& id) {
  const std::string text = gameIdText(id);
  std::lock_guard lock(readMutex_);
  if (!readGame_) return std::nullopt;
  sqlite3_bind_text(readGame_, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  KeptGame kept;
  const int stepped = sqlite3_step(readGame_);
  if (stepped == SQLITE_ROW) {
    kept.found = true;
    kept.version = reinterpret_cast<const char*>(sqlite3_column_text(readGame_, 0));
    const void* bytes = sqlite3_column_blob(readGame_, 1);
    kept.bytes.assign(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(readGame_, 1)));
  }
  sqlite3_reset(readGame_);
  if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) return std::nullopt;
  return kept;
}

std::optional<KeptGames> SqliteStore::keptGames() {
  return KeptGames{keptCount_.load(std::memory_order_relaxed), keptBytes_.load(std::memory_order_relaxed)};
}

std::optional<std::string> SqliteStore::ticketSecret(const std::string& made) {
  std::promise<std::optional<std::string>> kept;
  enqueue({.kind = Kind::Secret,
           .key = {made, 0, {}},
           .secret = [&kept](std::optional<std::string> secret) { kept.set_value(std::move(secret)); }});
  return kept.get_future().get();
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
  if (pending.done) pending.done(false);
  if (pending.proved) pending.proved(Proving::Failed);
  if (pending.secret) pending.secret(std::nullopt);
}

bool SqliteStore::stillTheOpenFile() {
  {
    std::lock_guard lock(mutex_);
    if (gone_) return false;
  }
  struct stat now {};
  if (::stat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) return true;
  std::lock_guard lock(mutex_);
  if (!gone_)
    std::cerr << "pobbly-rankd: " << path_ << " is no longer the file the board was opened from (deleted or "
              << "replaced): no upload is acknowledged from now on; restart the server on the right file\n";
  gone_ = true;
  return false;
}

bool SqliteStore::healthy() {
  if (!stillTheOpenFile()) return false;
  std::lock_guard lock(mutex_);
  return db_ && !closing_ && !failed_;
}

bool SqliteStore::step(sqlite3_stmt* statement) {
  bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  return done;
}

bool SqliteStore::commitBatch(std::vector<Pending>& batch, std::vector<std::pair<std::string, Record>>& out,
                              std::vector<ProvenNow>& proven, std::vector<Proving>& provings,
                              std::vector<std::string>& secrets, KeptGames& keptChange) {
  proven.clear();
  keptChange = {};
  provings.assign(batch.size(), Proving::Kept);
  secrets.assign(batch.size(), {});
  // The records as they stand after each upload of the batch, in order.
  std::unordered_map<std::string, Record> latest;
  uint64_t reached = nextReached_;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  auto text = [](sqlite3_stmt* statement, int column, const std::string& value) {
    sqlite3_bind_text(statement, column, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  };
  auto fail = [&] {
    exec("ROLLBACK");
    return false;
  };
  if (!exec("BEGIN")) return false;
  for (size_t i = 0; i < batch.size(); ++i) {
    Pending& pending = batch[i];
    const Upload& up = pending.upload;
    if (pending.kind == Kind::Seen) {
      text(keepSeen_, 1, pending.key.key);
      sqlite3_bind_int64(keepSeen_, 2, pending.key.expires);
      if (!step(keepSeen_)) return fail();
      continue;
    }
    if (pending.kind == Kind::Secret) {
      text(keepSecret_, 1, pending.key.key);
      if (!step(keepSecret_)) return fail();
      if (sqlite3_step(readSecret_) != SQLITE_ROW) {
        sqlite3_reset(readSecret_);
        return fail();
      }
      secrets[i] = reinterpret_cast<const char*>(sqlite3_column_text(readSecret_, 0));
      sqlite3_reset(readSecret_);
      continue;
    }
    if (pending.kind == Kind::Proof) {
      // A ticket claimed (in this batch or an earlier one) proves nothing more: the same game
      // posted again is SeenGame, another game TicketUsed.
      auto inForce = [&](const std::string& key) {
        text(gameInForce_, 1, key);
        sqlite3_bind_int64(gameInForce_, 2, now);
        const bool kept = sqlite3_step(gameInForce_) == SQLITE_ROW;
        sqlite3_reset(gameInForce_);
        return kept;
      };
      if (!pending.key.ticket.empty() && inForce(pending.key.ticket)) {
        provings[i] = inForce(pending.key.key) ? Proving::SeenGame : Proving::TicketUsed;
        continue;
      }
      auto keep = [&](const std::string& key) {
        text(keepGame_, 1, key);
        sqlite3_bind_int64(keepGame_, 2, pending.key.expires);
        sqlite3_bind_int64(keepGame_, 3, now);
        return step(keepGame_);
      };
      if (!keep(pending.key.key)) return fail();
      // No row changed: the game proved a score before (in this batch or an earlier one).
      if (sqlite3_changes(db_) == 0) {
        provings[i] = Proving::SeenGame;
        continue;
      }
      if (!pending.key.ticket.empty() && !keep(pending.key.ticket)) return fail();
      // The device's proven score and kept game as they stand in this transaction.
      text(readProven_, 1, up.imei);
      std::optional<int64_t> before;
      std::optional<GameId> keptBefore;
      int64_t keptBytes = 0;
      const int read = sqlite3_step(readProven_);
      if (read == SQLITE_ROW) {
        before = sqlite3_column_int64(readProven_, 0);
        keptBefore = gameColumn(readProven_, 1);
        keptBytes = sqlite3_column_int64(readProven_, 2);
      }
      sqlite3_reset(readProven_);
      if (read != SQLITE_ROW && read != SQLITE_DONE) return fail();
      // A lower score (or a second game of the proven one) changes nothing.
      if (!replacesKeptGame(before, keptBefore.has_value(), up.score)) continue;
      const std::optional<GameId> game = gameIdOf(pending.key.key);
      const std::string id = game ? gameIdText(*game) : std::string();
      const auto size = static_cast<int64_t>(pending.key.bytes.size());
      if (keptBefore) {
        const std::string gone = gameIdText(*keptBefore);
        text(dropProof_, 1, gone);
        if (!step(dropProof_)) return fail();
        keptChange.count -= 1;
        keptChange.bytes -= keptBytes;
      }
      text(prove_, 1, up.imei);
      sqlite3_bind_int64(prove_, 2, up.score);
      if (game) {
        text(keepProof_, 1, id);
        text(keepProof_, 2, pending.key.version);
        sqlite3_bind_blob(keepProof_, 3, pending.key.bytes.data(), static_cast<int>(size), SQLITE_STATIC);
        if (!step(keepProof_)) return fail();
        text(prove_, 3, id);
        sqlite3_bind_int64(prove_, 4, size);
        keptChange.count += 1;
        keptChange.bytes += size;
      } else {
        sqlite3_bind_null(prove_, 3);
        sqlite3_bind_int64(prove_, 4, 0);
      }
      if (!step(prove_)) return fail();
      proven.push_back({up.imei, up.score, game});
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
    text(upsert_, 1, up.imei);
    text(upsert_, 2, record.name);
    sqlite3_bind_int64(upsert_, 3, record.score);
    sqlite3_bind_int64(upsert_, 4, static_cast<int64_t>(record.reached));
    if (!step(upsert_)) return fail();
  }
  // Expired replay keys and games go as commits go, once a second at most (the index on the
  // expiry finds them).
  if (now != prunedAt_) {
    std::string prune = "DELETE FROM seen WHERE expires <= " + std::to_string(now) +
                        "; DELETE FROM proven_games WHERE expires <= " + std::to_string(now);
    if (!exec(prune.c_str())) return fail();
  }
  if (!exec("COMMIT")) return fail();
  prunedAt_ = now;
  nextReached_ = reached;
  out.assign(latest.begin(), latest.end());
  return true;
}

void SqliteStore::writeLoop() {
  std::vector<Pending> batch;
  std::vector<std::pair<std::string, Record>> committed;
  std::vector<ProvenNow> proven;
  std::vector<Proving> provings;
  std::vector<std::string> secrets;
  KeptGames keptChange;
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
    bool durable = stillTheOpenFile() && commitBatch(batch, committed, proven, provings, secrets, keptChange);
    if (durable) {
      for (const ProvenNow& now : proven) board_.prove(now.imei, now.score, now.game);
      keptCount_ += keptChange.count;
      keptBytes_ += keptChange.bytes;
      for (const auto& [imei, record] : committed) board_.put(imei, record);
    }
    {
      std::lock_guard lock(mutex_);
      failed_ = !durable;
    }
    for (size_t i = 0; i < batch.size(); ++i) {
      Pending& pending = batch[i];
      if (pending.done) pending.done(durable);
      if (pending.proved) pending.proved(durable ? provings[i] : Proving::Failed);
      if (pending.secret) pending.secret(durable ? std::optional<std::string>(std::move(secrets[i])) : std::nullopt);
    }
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
  for (sqlite3_stmt** statement : {&prove_, &readProven_, &keepProof_, &dropProof_, &keepGame_, &keepSeen_,
                                   &gameInForce_, &keepSecret_, &readSecret_}) {
    if (*statement) sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  {
    // Before the writer's: the last connection to close folds the log into the file.
    std::lock_guard lock(readMutex_);
    if (readGame_) sqlite3_finalize(readGame_);
    readGame_ = nullptr;
    if (reader_) sqlite3_close(reader_);
    reader_ = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace rankd
