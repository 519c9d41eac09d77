// A busy loop on every core for as long as it lives: what a loaded machine does to whatever runs
// beside it, for tests whose results must not depend on the load.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace pobbly::test {

class CpuHog {
 public:
  CpuHog() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      threads_.emplace_back([this] {
        uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          // Work that is not optimised away, without touching shared memory on every turn.
          if ((++n & 0xfffff) == 0) spins_.fetch_add(1, std::memory_order_relaxed);
        }
      });
  }
  ~CpuHog() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  CpuHog(const CpuHog&) = delete;
  CpuHog& operator=(const CpuHog&) = delete;

  // How many million-turn rounds the loops have made so far.
  uint64_t spins() const { return spins_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> spins_{0};
  std::vector<std::thread> threads_;
};

}  // namespace pobbly::test
