// The board in Redis, so several servers behind one address share one board, one seen-set and
// one set of rate limits. Each operation is one Lua script, run atomically by Redis:
//   pobbly:board    sorted set, score = best score, member = "<tie>:<imei>", where <tie> is a
//                   fixed-width number that falls as records are made, so that among equal
//                   scores the one reached first sorts first in ZREVRANGE and ZREVRANK
//   pobbly:member   hash imei -> its member in the board
//   pobbly:name     hash imei -> name
//   pobbly:reached  counter behind <tie>
//   pobbly:proven   hash imei -> the best score a checked proof showed
//   pobbly:verified sorted set like pobbly:board, of the records whose best score is proven
//   pobbly:rate:*   rate-limit counters, expiring with their window
//   pobbly:seen:*   replay keys, expiring when their time stamps can no longer be accepted
//   pobbly:game:*   the games that proved a score, expiring when no proof of them can be accepted
//   pobbly:ticket:* the tickets those games started with, claimed once, expiring with their game
//   pobbly:gameof   hash imei -> the id of the game kept for its proven score
//   pobbly:proof:*  by game id: a hash of the proof's bytes as posted ("proof") and the version of
//                   the game that verified it ("version"); one per device, the old one deleted
//                   when a better game replaces it
//   pobbly:proofs   hash: the games kept ("count") and their proofs' bytes ("bytes")
//   pobbly:ticket-secret  the secret of the tickets' MACs, written by the first server that asks
//   pobbly:names    the name index: a sorted set of equal scores whose members are
//                   "<name in lower case>\0<board order>:<imei>", so a prefix is a range
//   pobbly:vnames   the same, of the verified records
//   pobbly:indexed  hash imei -> its member in the name index
//   pobbly:version  counts the changes of the board (uploads kept, proofs that kept a game: a
//                   better proven score or its game, names indexed), for servers caching its pages
//   pobbly:epoch    a random value the first server writes; a Redis that comes back without it
//                   has lost its data, which every server then reports
// Uploads are admitted and kept in batches: the ones that come in while a batch is being
// written go together in the next, one script and one sync for all of them (as the SQLite
// store's group commit), on writer connections of their own.
// An upload is acknowledged once Redis has run its script; how durable that is is Redis's
// persistence setting (appendonly yes with appendfsync always makes it a synced write).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/src/metrics.h"
#include "server/src/store.h"

struct redisContext;
struct redisReply;

namespace rankd {

class RedisStore : public Store {
 public:
  RedisStore(std::string host, int port, AdmissionLimits limits, Ranking ranking = Ranking::All,
             Metrics* metrics = nullptr);
  ~RedisStore() override;

  Admission admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) override;
  std::optional<RankAnswer> rank(std::string_view imei, size_t count) override;
  Admission admitAndRank(std::string_view address, std::string_view imei, size_t count,
                         std::optional<RankAnswer>& answer) override;
  std::optional<TopPage> top(size_t offset, size_t limit, std::string_view search) override;
  std::optional<std::string> boardVersion() override;
  Admission admitSearch(std::string_view address) override;
  void submit(Upload upload, std::function<void(bool durable)> done) override;
  void admitAndSubmit(std::string_view address, std::string_view imei, const ReplayKey& replayKey, Upload upload,
                      std::function<void(Admission, bool durable)> done) override;
  void prove(std::string_view imei, int64_t score, const ProvenGame& game, std::function<void(Proving)> done) override;
  std::optional<KeptGame> game(const GameId& id) override;
  std::optional<KeptGames> keptGames() override;
  std::optional<std::string> ticketSecret(const std::string& made) override;
  bool healthy() override;
  std::string degraded() override;
  bool blocking() const override { return true; }
  void close() override;

  enum Script {
    kAdmit,
    kSubmit,
    kRank,
    kTop,
    kAdmitRank,
    kProve,
    kReindex,
    kAdmitSearch,
    kAdmitSubmit,
    kVersion,
    kScriptCount
  };

 private:
  struct Connection;
  struct ReplyDeleter {
    void operator()(redisReply* reply) const;
  };
  using Reply = std::unique_ptr<redisReply, ReplyDeleter>;
  static std::optional<RankAnswer> rankOf(const redisReply* place, const redisReply* list);
  static Admission admissionOf(int64_t code);
  std::vector<std::string> admissionKeys(std::string_view address, std::string_view imei,
                                         const ReplayKey& replayKey) const;
  std::vector<std::string> admissionArgs(const ReplayKey& replayKey) const;

  std::unique_ptr<Connection> connect();
  // The epoch on this connection, checked against the one known; false when Redis cannot say.
  bool checkEpoch(Connection& connection);
  bool loadScript(Connection& connection, int script);
  // Whether the request could have been taken before Redis lost its seen-set.
  bool mayBeLostReplay(const ReplayKey& replayKey) const;
  // Builds the name index of a board kept before there was one; true once it is built.
  bool buildIndex(Connection& connection);
  std::unique_ptr<Connection> acquire();
  void release(std::unique_ptr<Connection> connection);
  // Runs a script on a pooled connection; nothing when Redis cannot be reached or fails.
  Reply run(Script script, const std::vector<std::string>& keys, const std::vector<std::string>& args);

  std::string host_;
  int port_;
  AdmissionLimits limits_;
  const char* board_;  // the sorted set that ranks: every record, or the verified ones
  Metrics* metrics_;
  std::mutex mutex_;
  std::string epoch_;     // the value of pobbly:epoch this server knows
  std::string dataLost_;  // when the loss of Redis's data was noticed, empty while it was not
  std::atomic<int64_t> lostAt_{0};  // when the epoch after the loss began (Unix seconds), or 0
  std::vector<std::unique_ptr<Connection>> idle_;
  bool closed_ = false;

  // The uploads waiting for the next batch, and the threads that write the batches.
  struct PendingUpload {
    std::string address;
    ReplayKey replayKey;
    Upload upload;
    std::function<void(Admission, bool)> done;
  };
  void writeUploads();
  std::mutex uploadsMutex_;
  std::condition_variable uploadsWake_;
  std::deque<PendingUpload> uploads_;
  bool stopping_ = false;
  std::vector<std::thread> writers_;
};

}  // namespace rankd
