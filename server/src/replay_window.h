// The seen-set of one server in memory: the writes (uploads, proofs, tickets) accepted within
// the time window, each kept as 24 bytes (the first 16 bytes of its signature, and its time
// stamp `t`) until `t` can no longer be accepted, in open-addressed tables that grow and shrink
// with the count of keys, under a hard bound on that count: at the bound a new key is refused
// as Full rather than memory growing.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "server/src/game_request.h"

namespace rankd {

class ReplayWindow {
 public:
  enum class Seen { First, Again, Full };

  // `windowSeconds`: how far from the clock a time stamp is accepted (a key of `t` expires at
  // t + windowSeconds + 1).
  ReplayWindow(size_t maxKeys, int64_t windowSeconds);
  ReplayWindow(const ReplayWindow&) = delete;
  ReplayWindow& operator=(const ReplayWindow&) = delete;

  // Records the key unless it is held (Again) or the window holds its bound of keys (Full).
  Seen admit(const ReplayKey& key, int64_t now);
  // A key accepted by an earlier run, kept until it expires: taken even past the bound, since
  // dropping it would let its request in again.
  void remember(const ReplayKey& key, int64_t now);
  size_t size() const { return count_.load(std::memory_order_relaxed); }
  // Bytes the tables hold.
  size_t bytes() const;

  // A key's compact form: the first 16 bytes of its signature and its time stamp, with a tag
  // bit for a ticket's (signed as a rank query is, kept apart from the others). A key that does
  // not read as "[ticket:]imei:t:sign" is known by its text's digest instead.
  struct Compact {
    uint64_t high = 0, low = 0;  // of the signature
    int64_t t = 0;               // 0 marks an empty slot
    bool operator==(const Compact&) const = default;
  };
  static Compact compact(const ReplayKey& key, int64_t windowSeconds);

 private:
  static constexpr size_t kShards = 16;
  static constexpr size_t kMinSlots = 16;
  static constexpr int64_t kTicketTag = int64_t{1} << 62;

  struct Shard {
    mutable std::mutex mutex;
    std::vector<Compact> slots;  // a power of two in size, at most three quarters used
    size_t used = 0;
    int64_t earliest = INT64_MAX;  // the least time stamp held, tag aside
  };

  int64_t expiresAt(const Compact& key) const { return (key.t & ~kTicketTag) + windowSeconds_ + 1; }
  // Where a key lies: its signature bytes mixed with a secret of this process. Anyone holding
  // the game's key can sign requests, and could pick signatures that crowd one stretch of a
  // table; without the secret, no one knows which stretch.
  uint64_t placeOf(const Compact& key) const;
  Shard& shardOf(const Compact& key) { return shards_[placeOf(key) >> 60]; }
  // Whether the live key is held; when not, where it would go.
  bool find(const Shard& shard, const Compact& key, size_t& at) const;
  void insert(Shard& shard, const Compact& key, size_t at);
  // Makes room for one more key: drops the expired ones and sizes the table for what is left.
  void rebuild(Shard& shard, int64_t now, size_t extra);
  // At the bound: drops the expired keys of every shard, when some may have expired since the
  // last time; whether any were dropped.
  bool reclaim(int64_t now);

  const size_t maxKeys_;
  const int64_t windowSeconds_;
  const uint64_t secret_;
  std::atomic<size_t> count_{0};
  std::mutex reclaimMutex_;
  // When the first key held may expire (its shard's earliest); a reclaim before it frees nothing.
  std::atomic<int64_t> nextExpiry_{INT64_MAX};
  std::array<Shard, kShards> shards_;
};

}  // namespace rankd
