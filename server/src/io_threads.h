// The threads that run connections: one io_context each, run by its thread alone, so that a
// connection's reads, writes and time-outs are queued and timed where nothing else contends for
// them (a single io_context shared by every thread serialises them all on its own queue, lock
// and work count). Connections are given out in turn.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace rankd {

class IoThreads {
 public:
  explicit IoThreads(unsigned threads);
  ~IoThreads();
  IoThreads(const IoThreads&) = delete;
  IoThreads& operator=(const IoThreads&) = delete;

  // The context the next connection goes to.
  boost::asio::io_context& next();
  void start();
  // Lets each thread end once the work it holds is done (no more connections will come).
  void release();
  // Stops every thread at once, whatever is left.
  void stop();
  void join();
  // Once the threads are joined: destroys the contexts and, with them, the handlers still queued
  // there (completions posted after a thread ended, such as the store's last answers when it
  // closes), so the connections those hold go while the server that owns them is still there.
  void discard();

 private:
  using Guard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  std::vector<std::optional<Guard>> guards_;
  std::vector<std::thread> threads_;
  std::atomic<size_t> next_{0};
};

}  // namespace rankd
