// The seen-set in memory on its own, with a clock handed in: its bound, expiry, the keys an
// earlier run kept, tickets kept apart, and many threads admitting the same keys.
#include "server/src/replay_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace rankd {
namespace {

constexpr int64_t kWindow = 300;
constexpr int64_t kNow = 1'800'000'000;

// A write's key as the server makes it: "imei:t:sign", expiring at t + the window + 1.
ReplayKey keyOf(uint64_t n, int64_t t, const std::string& prefix = "") {
  char sign[65];
  // Distinct leading bytes, as distinct signatures have.
  std::snprintf(sign, sizeof sign, "%016llx%016llx%032x", static_cast<unsigned long long>(n * 0x9E3779B97F4A7C15ull),
                static_cast<unsigned long long>(n), 0u);
  return {prefix + std::string(32, 'a') + ":" + std::to_string(t) + ":" + sign, t + kWindow + 1};
}

using Seen = ReplayWindow::Seen;

TEST(ReplayWindow, HoldsItsBoundAndMakesRoomAsKeysExpire) {
  ReplayWindow window(3, kWindow);
  EXPECT_EQ(window.admit(keyOf(1, kNow - 100), kNow), Seen::First);
  EXPECT_EQ(window.admit(keyOf(2, kNow), kNow), Seen::First);
  EXPECT_EQ(window.admit(keyOf(3, kNow), kNow), Seen::First);
  EXPECT_EQ(window.admit(keyOf(4, kNow), kNow), Seen::Full);
  EXPECT_EQ(window.admit(keyOf(1, kNow - 100), kNow), Seen::Again) << "at the bound, held keys still refuse";
  EXPECT_EQ(window.size(), 3u);
  // The first key expires 201 s later (t + 300 + 1): room for one, and only one.
  const int64_t later = kNow + 201;
  EXPECT_EQ(window.admit(keyOf(4, later), later), Seen::First);
  EXPECT_EQ(window.admit(keyOf(5, later), later), Seen::Full);
  EXPECT_EQ(window.admit(keyOf(2, kNow), later), Seen::Again);
  EXPECT_EQ(window.size(), 3u);
}

TEST(ReplayWindow, KeysOfAnEarlierRunTicketsAndUnreadableKeys) {
  ReplayWindow window(2, kWindow);
  // Kept by an earlier run: held past the bound, and an expired one not at all.
  for (uint64_t n = 1; n <= 3; ++n) window.remember(keyOf(n, kNow), kNow);
  window.remember(keyOf(9, kNow - 400), kNow);
  EXPECT_EQ(window.size(), 3u);
  for (uint64_t n = 1; n <= 3; ++n) EXPECT_EQ(window.admit(keyOf(n, kNow), kNow), Seen::Again) << n;
  EXPECT_EQ(window.admit(keyOf(9, kNow - 400), kNow), Seen::Full) << "not held, and no room";

  ReplayWindow fresh(10, kWindow);
  // A ticket's key has the signature of a rank query: it is a key of its own.
  EXPECT_EQ(fresh.admit(keyOf(1, kNow), kNow), Seen::First);
  EXPECT_EQ(fresh.admit(keyOf(1, kNow, "ticket:"), kNow), Seen::First);
  EXPECT_EQ(fresh.admit(keyOf(1, kNow, "ticket:"), kNow), Seen::Again);
  // The same signature under another time stamp is another request.
  EXPECT_EQ(fresh.admit(keyOf(1, kNow + 1), kNow), Seen::First);
  // A key that does not read as imei:t:sign is known by its whole text.
  for (const char* text : {"gone", "a:b:c", "imei:12x:0123456789abcdef0123456789abcdef"}) {
    ReplayKey odd{text, kNow + 10};
    EXPECT_EQ(fresh.admit(odd, kNow), Seen::First) << text;
    EXPECT_EQ(fresh.admit(odd, kNow), Seen::Again) << text;
  }
}

// Sized by its count: a hundred thousand keys take a few megabytes, and once they expire and
// others come, their room is used again rather than added to (a table may double as its share
// of the keys varies from round to round, and no more).
TEST(ReplayWindow, MemoryFollowsTheCountOfKeys) {
  constexpr size_t kKeys = 100000;
  ReplayWindow window(kKeys, kWindow);
  for (uint64_t n = 0; n < kKeys; ++n) ASSERT_EQ(window.admit(keyOf(n, kNow), kNow), Seen::First) << n;
  EXPECT_EQ(window.admit(keyOf(kKeys, kNow), kNow), Seen::Full);
  const size_t full = window.bytes();
  EXPECT_LE(full, kKeys * sizeof(ReplayWindow::Compact) * 4) << "24 bytes a key, tables at least a quarter used";
  for (int round = 1; round <= 3; ++round) {
    const int64_t now = kNow + round * (kWindow + 1);
    for (uint64_t n = 0; n < kKeys; ++n)
      ASSERT_EQ(window.admit(keyOf(round * kKeys + n, now), now), Seen::First) << round << " " << n;
    EXPECT_LE(window.bytes(), full + full / 4) << round;
    EXPECT_EQ(window.size(), kKeys);
  }
}

TEST(ReplayWindow, ThreadsAdmittingTheSameKeysTakeEachOnce) {
  constexpr uint64_t kKeys = 20000;
  ReplayWindow window(kKeys, kWindow);
  std::atomic<uint64_t> first{0}, again{0}, full{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      // Each thread sends every key, and a tenth more than the bound.
      for (uint64_t n = 0; n < kKeys + kKeys / 10; ++n) switch (window.admit(keyOf(n, kNow), kNow)) {
          case Seen::First:
            ++first;
            break;
          case Seen::Again:
            ++again;
            break;
          case Seen::Full:
            ++full;
            break;
        }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(first, kKeys);
  EXPECT_EQ(window.size(), kKeys);
  EXPECT_EQ(first + again + full, 4 * (kKeys + kKeys / 10));
}

}  // namespace
}  // namespace rankd
