// Counters for /metrics, in the Prometheus text format: requests by endpoint and outcome, a
// latency histogram per endpoint, store errors and open connections.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/src/status.h"

namespace rankd {

// The values index the arrays of Metrics and the name table in metrics.cpp, so they must stay
// gapless from 0 with Count last.
enum class Endpoint : unsigned char { GetRank, SetRank, Top, Page, Play, Health, Metrics, Other, Count };

std::string_view endpointName(Endpoint e);

class Metrics {
 public:
  void recordRequest(Endpoint endpoint, Status status, double seconds);
  void recordStoreError() { storeErrors_.fetch_add(1, std::memory_order_relaxed); }
  void connectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void connectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  int64_t connections() const { return connections_.load(std::memory_order_relaxed); }
  std::string render() const;

  // Upper bounds in seconds. They must ascend, since recordRequest stops at the first one that is
  // not exceeded.
  static constexpr std::array<double, 12> kBuckets{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                   0.01,   0.025,   0.05,   0.1,   0.5,    1.0};

 private:
  static constexpr size_t kEndpoints = static_cast<size_t>(Endpoint::Count);
  static constexpr size_t kStatuses = static_cast<size_t>(Status::Count);
  struct Histogram {
    // One slot more than there are bounds, for times above 1 s; each slot holds its own requests,
    // not a running total.
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};
    std::atomic<uint64_t> count{0};
    // Whole microseconds, so that the sum can grow by an integer fetch_add; render divides by 1e6.
    std::atomic<uint64_t> sumMicros{0};
  };
  std::array<std::array<std::atomic<uint64_t>, kStatuses>, kEndpoints> requests_{};
  std::array<Histogram, kEndpoints> latency_{};
  std::atomic<uint64_t> storeErrors_{0};
  std::atomic<int64_t> connections_{0};
};

}  // namespace rankd
