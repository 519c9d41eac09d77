// The HTTP side of pobbly-rankd on Boost.Beast: keep-alive connections on a pool of threads
// (one strand per connection), a read time-out, an 8 KiB bound on the request line and headers,
// bounds on open connections (in all and per client), an optional second address for /healthz
// and /metrics, a pause and the shedding of idle connections when file descriptors run out, and
// a drain that lets answers in flight finish.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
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

  // Connections the admin address holds at most, apart from the others.
  static constexpr size_t kAdminConnections = 64;
  // Descriptors kept for everything but connections: the store, the log, Redis's connections.
  static constexpr size_t kReservedDescriptors = 160;
  // How far past the bound connections may go while the idle ones it closes are closing.
  static constexpr size_t kShedRoom = 64;
  // After accept() fails for want of file descriptors, the pause before it is tried again.
  static constexpr auto kAcceptPause = std::chrono::milliseconds(50);

  HttpServer(boost::asio::io_context& io, Services services);
  ~HttpServer();
  // Binds the listening address (and the admin address, when there is one); false with the
  // reason in `error`.
  bool listen(std::string& error);
  boost::asio::ip::tcp::endpoint endpoint() const { return endpoint_; }
  boost::asio::ip::tcp::endpoint adminEndpoint() const { return adminEndpoint_; }
  // Stops accepting and closes idle connections; busy ones close after their answer.
  void drain();

 private:
  friend class Session;
  struct Listener {
    explicit Listener(boost::asio::strand<boost::asio::io_context::executor_type>& strand, bool admin)
        : acceptor(strand), pause(strand), admin(admin) {}
    boost::asio::ip::tcp::acceptor acceptor;
    boost::asio::steady_timer pause;
    bool admin;
  };
  bool bind(Listener& listener, const std::string& host, uint16_t port, std::string& error);
  void accept(Listener& listener);
  // Takes a fresh connection, or refuses it with a short 503 when a bound is reached.
  void admit(Listener& listener, boost::asio::ip::tcp::socket socket);
  // Closes the connections that have waited longest for a request, to free descriptors; how
  // many it closes.
  size_t shedIdle();
  void add(const std::shared_ptr<Session>& session);
  void remove(Session* session);

  boost::asio::io_context& io_;
  Services services_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  Listener main_;
  Listener admin_;
  boost::asio::ip::tcp::endpoint endpoint_;
  boost::asio::ip::tcp::endpoint adminEndpoint_;
  std::optional<boost::asio::thread_pool> storePool_;
  std::atomic<bool> draining_{false};
  std::mutex sessionsMutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  // Open connections of the main address, in all and by client key; of the admin address.
  size_t connections_ = 0;
  size_t connectionBound_ = 0;  // --max-connections, or less under the descriptor limit
  std::unordered_map<std::string, size_t> perClient_;
  size_t adminConnections_ = 0;
};

}  // namespace rankd
