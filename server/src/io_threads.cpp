/*
 * Runs one event loop per thread and hands the loops out in turn. A work guard keeps an empty loop
 * from returning until release() or stop() is called, and discard() may come only after join(),
 * since the threads run on the contexts it destroys.
 */
#include "server/src/io_threads.h"

namespace rankd {

IoThreads::IoThreads(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) {
    contexts_.push_back(std::make_unique<boost::asio::io_context>(1));
    guards_.emplace_back(boost::asio::make_work_guard(*contexts_.back()));
  }
}

IoThreads::~IoThreads() {
  stop();
  join();
}

boost::asio::io_context& IoThreads::next() {
  return *contexts_[next_.fetch_add(1, std::memory_order_relaxed) % contexts_.size()];
}

void IoThreads::start() {
  for (auto& context : contexts_) threads_.emplace_back([&io = *context] { io.run(); });
}

void IoThreads::release() {
  for (auto& guard : guards_) guard.reset();
}

void IoThreads::stop() {
  for (auto& context : contexts_) context->stop();
}

void IoThreads::discard() {
  guards_.clear();
  contexts_.clear();
}

void IoThreads::join() {
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
  threads_.clear();
}

}  // namespace rankd
