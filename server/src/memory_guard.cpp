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
    shard.sweepAt = 2 * shard.counters.size() + 1024;
  }
  Counter& counter = shard.counters[std::string(key)];
  if (counter.windowStart + limits_.rateWindowSeconds <= now) counter = {now, 0};
  return ++counter.count <= limit;
}

bool MemoryGuard::firstSeen(const ReplayKey& key, int64_t now) {
  Shard& shard = shardOf(key.text);
  std::lock_guard lock(shard.mutex);
  // A key expires with its time stamp's acceptance, which is not the order keys come in (a
  // stamp may lie anywhere in the window): the soonest expiry first.
  while (!shard.seenOrder.empty() && shard.seenOrder.begin()->first <= now) {
    auto found = shard.seen.find(shard.seenOrder.begin()->second);
    if (found != shard.seen.end() && found->second <= now) shard.seen.erase(found);
    shard.seenOrder.erase(shard.seenOrder.begin());
  }
  auto [where, inserted] = shard.seen.try_emplace(key.text, key.expires);
  if (!inserted) {
    if (where->second > now) return false;
    where->second = key.expires;
  }
  shard.seenOrder.emplace(where->second, where->first);
  return true;
}

void MemoryGuard::remember(const ReplayKey& key, int64_t now) {
  if (key.expires > now) firstSeen(key, now);
}

Admission MemoryGuard::admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey, int64_t now) {
  if (!count(std::string("a:").append(address), limits_.perAddress, now) ||
      !count(std::string("d:").append(imei), limits_.perDevice, now))
    return Admission::RateLimited;
  return firstSeen(replayKey, now) ? Admission::Admitted : Admission::Replayed;
}

Admission MemoryGuard::admitSearch(std::string_view address, int64_t now) {
  return count(std::string("q:").append(address), limits_.perSearch, now) ? Admission::Admitted : Admission::RateLimited;
}

}  // namespace rankd
