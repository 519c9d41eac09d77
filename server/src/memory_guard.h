// The seen-set and the rate-limit counters of a single server, kept in memory: the SQLite store
// belongs to one process, so nothing else needs to see them (it keeps the replay keys of the
// requests that write on disk too, and hands them back here when it opens). Only writes enter
// the seen-set (replay_window.h, bounded in count); a rank query is counted and nothing more.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/src/replay_window.h"
#include "server/src/store.h"

namespace rankd {

class MemoryGuard {
 public:
  explicit MemoryGuard(AdmissionLimits limits)
      : limits_(limits), seen_(limits.maxReplayKeys, limits.replayWindowSeconds) {}
  // A write: counted against both limits, then its replay key recorded unless it is held
  // (Replayed) or the seen-set is full (Full).
  Admission admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey, int64_t now);
  // A read: counted against both limits only.
  Admission admitRead(std::string_view address, std::string_view imei, int64_t now);
  // A key admitted before (by an earlier run), kept until it expires.
  void remember(const ReplayKey& replayKey, int64_t now);
  // Counts a search of the board against the address's search limit.
  Admission admitSearch(std::string_view address, int64_t now);

 private:
  // Shards keep the lock of one request from stalling the others.
  static constexpr size_t kShards = 16;
  struct Counter {
    int64_t windowStart = 0;
    int64_t count = 0;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Counter> counters;
    size_t sweepAt = 1024;
  };
  Shard& shardOf(std::string_view key);
  // Counts one request under `key`; false when the limit is reached.
  bool count(std::string_view key, int64_t limit, int64_t now);
  bool withinLimits(std::string_view address, std::string_view imei, int64_t now);

  AdmissionLimits limits_;
  std::array<Shard, kShards> shards_;
  ReplayWindow seen_;
};

}  // namespace rankd
