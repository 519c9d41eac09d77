/*
 * Admits a request if its address and device are within their limits for the current window and
 * its replay key has not been seen lately. Counters and keys are spread over shards, each with its
 * own lock.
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
    // Sweeps out ended windows; the next sweep waits until the map has doubled, which keeps the
    // average cost low.
    std::erase_if(shard.counters,
                  [&](const auto& entry) { return entry.second.windowStart + limits_.rateWindowSeconds <= now; });
    shard.sweepAt = 2 * shard.counters.size() + 1024;
  }
  Counter& counter = shard.counters[std::string(key)];
  // A 60-second window begun at 100 still counts a call at 159 and restarts at 160.
  if (counter.windowStart + limits_.rateWindowSeconds <= now) counter = {now, 0};
  return ++counter.count <= limit;
}

bool MemoryGuard::firstSeen(std::string_view key, int64_t now) {
  Shard& shard = shardOf(key);
  std::lock_guard lock(shard.mutex);
  // Keys are recorded in time order, so the expired ones are at the front.
  while (!shard.seenOrder.empty() && shard.seenOrder.front().first <= now) {
    auto found = shard.seen.find(shard.seenOrder.front().second);
    // A key recorded again has a later expiry than this queue entry and must stay.
    if (found != shard.seen.end() && found->second <= now) shard.seen.erase(found);
    shard.seenOrder.pop_front();
  }
  auto [where, inserted] = shard.seen.try_emplace(std::string(key), now + limits_.replayWindowSeconds);
  if (!inserted) {
    if (where->second > now) return false;
    where->second = now + limits_.replayWindowSeconds;
  }
  shard.seenOrder.emplace_back(where->second, where->first);
  return true;
}

Admission MemoryGuard::admit(std::string_view address, std::string_view imei, std::string_view replayKey, int64_t now) {
  // Refused requests count too. An address over its limit does not use up the device's allowance.
  if (!count(std::string("a:").append(address), limits_.perAddress, now) ||
      !count(std::string("d:").append(imei), limits_.perDevice, now))
    return Admission::RateLimited;
  return firstSeen(replayKey, now) ? Admission::Admitted : Admission::Replayed;
}

}  // namespace rankd
