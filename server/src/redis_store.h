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
// An upload is acknowledged once Redis has run its script; how durable that is is Redis's
// persistence setting (appendonly yes with appendfsync always makes it a synced write).
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/src/store.h"

struct redisContext;
struct redisReply;

namespace rankd {

class RedisStore : public Store {
 public:
  RedisStore(std::string host, int port, AdmissionLimits limits, Ranking ranking = Ranking::All);
  ~RedisStore() override;

  Admission admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) override;
  std::optional<RankAnswer> rank(std::string_view imei, size_t count) override;
  Admission admitAndRank(std::string_view address, std::string_view imei, const ReplayKey& replayKey, size_t count,
                         std::optional<RankAnswer>& answer) override;
  std::optional<TopPage> top(size_t offset, size_t limit, std::string_view search) override;
  void submit(Upload upload, std::function<void(bool durable)> done) override;
  void prove(std::string_view imei, int64_t score, const ProvenGame& game, std::function<void(Proving)> done) override;
  bool healthy() override;
  bool blocking() const override { return true; }
  void close() override;

  // The most records a search looks through, so a search cannot stall Redis for long.
  static constexpr int kMaxSearchScan = 200000;

 private:
  enum Script { kAdmit, kSubmit, kRank, kTop, kAdmitRank, kProve, kScriptCount };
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

  std::unique_ptr<Connection> acquire();
  void release(std::unique_ptr<Connection> connection);
  // Runs a script on a pooled connection; nothing when Redis cannot be reached or fails.
  Reply run(Script script, const std::vector<std::string>& keys, const std::vector<std::string>& args);

  std::string host_;
  int port_;
  AdmissionLimits limits_;
  const char* board_;  // the sorted set that ranks: every record, or the verified ones
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  bool closed_ = false;
};

}  // namespace rankd
