/*
 * Runs a call on the pool when one was made, else inside run() itself, before it returns.
 */
#include "server/src/store_pool.h"

#include <boost/asio/post.hpp>

namespace rankd {

StorePool::StorePool(bool blocking) {
  if (blocking) pool_.emplace(kThreads);
}

StorePool::~StorePool() {
  if (pool_) pool_->join();
}

void StorePool::run(std::function<void()> call) {
  if (pool_)
    boost::asio::post(*pool_, std::move(call));
  else
    call();
}

}  // namespace rankd
