// The HTTP side of pobbly-rankd on Boost.Beast: keep-alive connections on a pool of threads
// (one strand per connection), a read time-out, an 8 KiB bound on the request line and headers,
// a bound on open connections, and a drain that lets answers in flight finish.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/src/access_log.h"
#include "server/src/metrics.h"
#include "server/src/options.h"
#include "server/src/proof_checker.h"
#include "server/src/signing_key.h"
#include "server/src/store.h"

namespace rankd {

class Session;

struct Services {
  const Options& options;
  Store& store;
  const SigningKey& key;
  AccessLog& log;
  Metrics& metrics;
  ProofChecker& proofs;
};

class HttpServer {
 public:
  // Threads that wait on a store whose calls block, so that many requests are in flight at the
  // store at once (Redis then syncs them together) while the I/O threads go on.
  static constexpr size_t kStorePoolThreads = 64;

  HttpServer(boost::asio::io_context& io, Services services);
  ~HttpServer();
  // Binds the listening address; false with the reason in `error`.
  bool listen(std::string& error);
  boost::asio::ip::tcp::endpoint endpoint() const { return endpoint_; }
  // Stops accepting and closes idle connections; busy ones close after their answer.
  void drain();

 private:
  friend class Session;
  void accept();
  void add(const std::shared_ptr<Session>& session);
  void remove(Session* session);

  boost::asio::io_context& io_;
  Services services_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::ip::tcp::endpoint endpoint_;
  std::optional<boost::asio::thread_pool> storePool_;
  std::atomic<bool> draining_{false};
  std::mutex sessionsMutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
};

}  // namespace rankd
