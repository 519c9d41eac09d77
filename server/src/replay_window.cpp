/*
 * Tells a request's first arrival from its repeats by hashing a compact key into one of several
 * open-addressed tables. A key becomes signature bytes plus a time stamp in compact, placeOf picks
 * both its shard and its first slot, and find walks from there to the key or to an empty slot.
 * Each table is guarded by its shard's mutex, while the count of keys and the next expiry are
 * atomics shared by the shards. Expired keys leave only when rebuild copies the live ones to a new
 * table, for one shard as it fills or for every shard through reclaim.
 */
#include "server/src/replay_window.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <random>

#include "engine/core/sha256.h"

namespace rankd {

namespace {

constexpr std::string_view kTicketPrefix = "ticket:";

bool hex64(std::string_view text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

// Lowers `hint` to `value` when it is above it.
void lower(std::atomic<int64_t>& hint, int64_t value) {
  int64_t seen = hint.load(std::memory_order_relaxed);
  while (value < seen && !hint.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

ReplayWindow::ReplayWindow(size_t maxKeys, int64_t windowSeconds)
    : maxKeys_(maxKeys), windowSeconds_(windowSeconds), secret_(uint64_t{std::random_device{}()} << 32 ^ std::random_device{}()) {}

uint64_t ReplayWindow::placeOf(const Compact& key) const {
  // SplitMix64's finaliser over the signature's first bytes and the secret.
  uint64_t x = key.high ^ secret_;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

ReplayWindow::Compact ReplayWindow::compact(const ReplayKey& key, int64_t windowSeconds) {
  std::string_view text = key.text;
  const bool ticket = text.starts_with(kTicketPrefix);
  if (ticket) text.remove_prefix(kTicketPrefix.size());
  Compact c;
  // "imei:t:sign": the signature after the last colon, the time stamp before it.
  const size_t signAt = text.rfind(':');
  // A colon at position 0 is handled apart, since signAt - 1 would wrap round and search the whole
  // text.
  const size_t timeAt = signAt == std::string_view::npos || signAt == 0 ? std::string_view::npos
                                                                        : text.rfind(':', signAt - 1);
  bool read = timeAt != std::string_view::npos && text.size() - signAt - 1 >= 32;
  if (read) {
    std::string_view time = text.substr(timeAt + 1, signAt - timeAt - 1);
    std::string_view sign = text.substr(signAt + 1, 32);
    auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), c.t);
    read = ec == std::errc() && end == time.data() + time.size() && c.t > 0 && c.t < kTicketTag &&
           hex64(sign.substr(0, 16), c.high) && hex64(sign.substr(16, 16), c.low);
  }
  if (!read) {
    const std::array<uint8_t, 32> digest = pobbly::sha256(key.text);
    c.high = c.low = 0;
    for (size_t i = 0; i < 8; ++i) {
      c.high = c.high << 8 | digest[i];
      c.low = c.low << 8 | digest[8 + i];
    }
    // Undoes expiresAt, so the key still lapses at key.expires: with a window of 300 and expires
    // 1301, t is 1000, and 1000 + 300 + 1 gives 1301. The lower clamp keeps t off 0, the mark of
    // an empty slot.
    c.t = std::clamp<int64_t>(key.expires - windowSeconds - 1, 1, kTicketTag - 1);
  }
  // Both ways of setting t keep it below the tag bit, so expiresAt can mask the tag off again. A
  // ticket and another request with the same signature and time differ only here.
  if (ticket) c.t |= kTicketTag;
  return c;
}

bool ReplayWindow::find(const Shard& shard, const Compact& key, size_t& at) const {
  const size_t mask = shard.slots.size() - 1;
  // The walk ends because some slot is always empty: callers rebuild before a table passes three
  // quarters. The mask needs a size that is a power of two.
  for (size_t i = placeOf(key) & mask;; i = (i + 1) & mask) {
    const Compact& slot = shard.slots[i];
    if (slot.t == 0) {
      at = i;
      return false;
    }
    if (slot == key) {
      at = i;
      return true;
    }
  }
}

void ReplayWindow::insert(Shard& shard, const Compact& key, size_t at) {
  shard.slots[at] = key;
  ++shard.used;
  shard.earliest = std::min(shard.earliest, key.t & ~kTicketTag);
  lower(nextExpiry_, expiresAt(key));
}

void ReplayWindow::rebuild(Shard& shard, int64_t now, size_t extra) {
  std::vector<Compact> live;
  live.reserve(shard.used);
  for (const Compact& slot : shard.slots)
    if (slot.t != 0 && expiresAt(slot) > now) live.push_back(slot);
  // The insert calls below leave count_ alone, so only the dropped keys are taken off.
  count_.fetch_sub(shard.used - live.size(), std::memory_order_relaxed);
  // At most half full once rebuilt, so that it takes as many keys again before the next.
  const size_t size = std::max(kMinSlots, std::bit_ceil(2 * (live.size() + extra)));
  // A fresh table, so that one left with fewer keys gives its room back.
  std::vector<Compact>(size).swap(shard.slots);
  shard.used = 0;
  shard.earliest = INT64_MAX;
  for (const Compact& key : live) {
    size_t at = 0;
    find(shard, key, at);
    insert(shard, key, at);
  }
}

bool ReplayWindow::reclaim(int64_t now) {
  std::lock_guard reclaiming(reclaimMutex_);
  if (nextExpiry_.load(std::memory_order_relaxed) > now) return false;
  const size_t before = count_.load(std::memory_order_relaxed);
  // Raised first, then lowered by every key seen (here and by the writes meanwhile), so it is
  // never later than the first expiry.
  nextExpiry_.store(INT64_MAX, std::memory_order_relaxed);
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    rebuild(shard, now, 0);
  }
  return count_.load(std::memory_order_relaxed) < before;
}

ReplayWindow::Seen ReplayWindow::admit(const ReplayKey& replayKey, int64_t now) {
  const Compact key = compact(replayKey, windowSeconds_);
  Shard& shard = shardOf(key);
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      std::lock_guard lock(shard.mutex);
      if (shard.slots.empty()) rebuild(shard, now, 1);
      size_t at = 0;
      // A key held but expired is one whose time stamp the check refuses already.
      if (find(shard, key, at)) return expiresAt(key) > now ? Seen::Again : Seen::First;
      // Takes a place before testing, so threads in different shards cannot both have the last
      // one: at a bound of 100, the one that reads 99 goes on and the one that reads 100 gives its
      // place back.
      if (count_.fetch_add(1, std::memory_order_relaxed) < maxKeys_) {
        if (4 * (shard.used + 1) > 3 * shard.slots.size()) {
          rebuild(shard, now, 1);
          // The rebuild moved the keys, so the slot found before it no longer holds.
          find(shard, key, at);
        }
        insert(shard, key, at);
        return Seen::First;
      }
      count_.fetch_sub(1, std::memory_order_relaxed);
    }
    // Called with the shard unlocked, since reclaim locks every shard in turn, this one too.
    if (!reclaim(now)) break;
  }
  return Seen::Full;
}

void ReplayWindow::remember(const ReplayKey& replayKey, int64_t now) {
  if (replayKey.expires <= now) return;
  const Compact key = compact(replayKey, windowSeconds_);
  Shard& shard = shardOf(key);
  std::lock_guard lock(shard.mutex);
  if (shard.slots.empty()) rebuild(shard, now, 1);
  size_t at = 0;
  if (find(shard, key, at)) return;
  // Not tested against maxKeys_, so admit may refuse new keys until enough of the held ones
  // expire.
  count_.fetch_add(1, std::memory_order_relaxed);
  if (4 * (shard.used + 1) > 3 * shard.slots.size()) {
    rebuild(shard, now, 1);
    find(shard, key, at);
  }
  insert(shard, key, at);
}

size_t ReplayWindow::bytes() const {
  size_t total = 0;
  for (const Shard& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.slots.capacity() * sizeof(Compact);
  }
  return total;
}

}  // namespace rankd
