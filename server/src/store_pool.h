// Where the endpoints make their store calls: on a pool of threads when the store's calls block
// (so that many requests are in flight at the store at once, and Redis syncs them together,
// while the I/O threads go on), else at once on the calling thread.
#pragma once

#include <functional>
#include <optional>

#include <boost/asio/thread_pool.hpp>

namespace rankd {

class StorePool {
 public:
  static constexpr size_t kThreads = 64;

  explicit StorePool(bool blocking);
  // Waits for the calls handed in so far.
  ~StorePool();
  StorePool(const StorePool&) = delete;
  StorePool& operator=(const StorePool&) = delete;

  void run(std::function<void()> call);
  // Whether calls go to the pool (else they run at once).
  bool blocking() const { return pool_.has_value(); }

 private:
  std::optional<boost::asio::thread_pool> pool_;
};

}  // namespace rankd
