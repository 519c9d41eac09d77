// The listening side of pobbly-rankd: the main address and an optional second one for /healthz
// and /metrics, connections accepted onto threads of their own (io_threads.h), bounds
// on open connections (in all and per client), a pause and the shedding of idle connections
// when file descriptors run out, and a drain that lets answers in flight finish. Each
// connection (connection.h) reads its requests and hands them to the router (router.h).
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/src/connection.h"
#include "server/src/io_threads.h"
#include "server/src/router.h"
#include "server/src/services.h"

namespace rankd {

class HttpServer : private ConnectionOwner {
 public:
  // Connections the admin address holds at most, apart from the others.
  static constexpr size_t kAdminConnections = 64;
  // Descriptors kept for everything but connections: the store, the log, Redis's connections.
  static constexpr size_t kReservedDescriptors = 160;
  // How far past the bound connections may go while the idle ones it closes are closing.
  static constexpr size_t kShedRoom = 64;
  // After accept() fails for want of file descriptors, the pause before it is tried again.
  static constexpr auto kAcceptPause = std::chrono::milliseconds(50);
  // With the room past the bound taken, the pause before the next accept (idle connections are
  // closing meanwhile).
  static constexpr auto kShedPause = std::chrono::milliseconds(2);

  // Listens on `io`; the connections run on `connections`' threads.
  HttpServer(boost::asio::io_context& io, IoThreads& connections, Services services);
  ~HttpServer();
  // Binds the listening address (and the admin address, when there is one); false with the
  // reason in `error`.
  bool listen(std::string& error);
  boost::asio::ip::tcp::endpoint endpoint() const { return endpoint_; }
  boost::asio::ip::tcp::endpoint adminEndpoint() const { return adminEndpoint_; }
  // Stops accepting and closes idle connections; busy ones close after their answer, and the
  // connections' threads end when their last one has.
  void drain();

 private:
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
  // Whether the connections past the bound fill the room kept for them.
  bool shedRoomTaken();
  // ConnectionOwner
  bool draining() const override { return draining_; }
  void connectionClosed(Connection& connection) override;

  IoThreads& connectionThreads_;
  Services services_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  Listener main_;
  Listener admin_;
  boost::asio::ip::tcp::endpoint endpoint_;
  boost::asio::ip::tcp::endpoint adminEndpoint_;
  std::atomic<bool> draining_{false};
  std::mutex connectionsMutex_;
  std::unordered_map<Connection*, std::weak_ptr<Connection>> open_;
  // Open connections of the main address, in all and by client key; of the admin address.
  size_t connections_ = 0;
  size_t connectionBound_ = 0;  // --max-connections, or less under the descriptor limit
  std::unordered_map<std::string, size_t> perClient_;
  size_t adminConnections_ = 0;
  // Last, so that it goes first: it waits for the store calls in flight, whose connections
  // are the server's until they finish.
  Router router_;
};

}  // namespace rankd
