/*
 * Decides whether a request may go on, by fixed-window counters and, for writes, by the seen-set
 * of replay keys as well. Each limit is checked in count(), which locks just the shard its key
 * hashes to. admit() consults the seen-set last, so a rate-limited write records no replay key.
 */
#include "server/src/memory_guard.h"

#include <functional>

namespace rankd {

MemoryGuard::Shard& MemoryGuard::shardOf(std::string_view key) {
  return shards_[std::hash<std::string_view>{}(key) % kShards];
}

bool MemoryGuard::count(std::string_view key, int64_t limit, int64_t now) {
  if (limit <= 0) return true;
  Shard& shard = shardOf(key);
  std::lock_guard lock(shard.mutex);
  if (shard.counters.size() >= shard.sweepAt) {
    std::erase_if(shard.counters,
                  [&](const auto& entry) { return entry.second.windowStart + limits_.rateWindowSeconds <= now; });
    // Doubling spreads the cost of sweeps: with 1000 counters left, the next comes at 3024.
    shard.sweepAt = 2 * shard.counters.size() + 1024;
  }
  Counter& counter = shard.counters[std::string(key)];
  if (counter.windowStart + limits_.rateWindowSeconds <= now) counter = {now, 0};
  // A refused request counts too: with a limit of 3, the fourth gets false and leaves the count at
  // 4.
  return ++counter.count <= limit;
}

void MemoryGuard::remember(const ReplayKey& key, int64_t now) { seen_.remember(key, now); }

bool MemoryGuard::withinLimits(std::string_view address, std::string_view imei, int64_t now) {
  // The prefixes keep addresses and devices apart in the shared maps; a refused address leaves the
  // device's counter untouched.
  return count(std::string("a:").append(address), limits_.perAddress, now) &&
         count(std::string("d:").append(imei), limits_.perDevice, now);
}

Admission MemoryGuard::admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey, int64_t now) {
  if (!withinLimits(address, imei, now)) return Admission::RateLimited;
  switch (seen_.admit(replayKey, now)) {
    case ReplayWindow::Seen::First:
      return Admission::Admitted;
    case ReplayWindow::Seen::Again:
      return Admission::Replayed;
    case ReplayWindow::Seen::Full:
      break;
  }
  return Admission::Full;
}

Admission MemoryGuard::admitRead(std::string_view address, std::string_view imei, int64_t now) {
  return withinLimits(address, imei, now) ? Admission::Admitted : Admission::RateLimited;
}

Admission MemoryGuard::admitSearch(std::string_view address, int64_t now) {
  return count(std::string("q:").append(address), limits_.perSearch, now) ? Admission::Admitted : Admission::RateLimited;
}

}  // namespace rankd
