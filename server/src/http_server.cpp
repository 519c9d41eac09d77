#include "server/src/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "server/src/client_address.h"
#include "server/src/replies.h"

namespace rankd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// accept() failed for want of descriptors or memory, which a moment may bring back.
bool outOfDescriptors(const beast::error_code& ec) {
  if (!ec || ec.category() != boost::system::system_category()) return false;
  const int v = ec.value();
  return v == EMFILE || v == ENFILE || v == ENOBUFS || v == ENOMEM;
}

}  // namespace

HttpServer::HttpServer(asio::io_context& io, IoThreads& connections, Services services)
    : connectionThreads_(connections),
      services_(services),
      strand_(asio::make_strand(io)),
      main_(strand_, false),
      admin_(strand_, true),
      router_(services) {}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(Listener& listener, const std::string& host, uint16_t port, std::string& error) {
  beast::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) {
    error = "bad listening address " + host;
    return false;
  }
  tcp::endpoint endpoint(address, port);
  tcp::acceptor& acceptor = listener.acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  accept(listener);
  return true;
}

bool HttpServer::listen(std::string& error) {
  const Options& o = services_.options;
  // Connections never take the descriptors the rest of the server needs (the store, the log,
  // Redis's connections, the shedding's room): past the process's limit, accept() would fail.
  connectionBound_ = o.maxConnections;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const size_t reserve = kReservedDescriptors + kShedRoom + kAdminConnections;
    const size_t usable = files.rlim_cur > reserve ? files.rlim_cur - reserve : 1;
    if (usable < connectionBound_) {
      connectionBound_ = usable;
      std::cerr << "pobbly-rankd: at most " << usable << " connections: the descriptor limit is " << files.rlim_cur
                << " (raise it, e.g. LimitNOFILE=, for the " << o.maxConnections << " of --max-connections)\n";
    }
  }
  if (!bind(main_, o.listenHost, o.listenPort, error)) return false;
  endpoint_ = main_.acceptor.local_endpoint();
  if (!o.adminHost.empty()) {
    if (!bind(admin_, o.adminHost, o.adminPort, error)) return false;
    adminEndpoint_ = admin_.acceptor.local_endpoint();
  }
  return true;
}

void HttpServer::accept(Listener& listener) {
  listener.acceptor.async_accept(connectionThreads_.next(), [this, &listener](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !listener.acceptor.is_open()) return;
    if (outOfDescriptors(ec)) {
      // Out of descriptors: trying again at once would fail again and spin. Count it, free
      // some by closing the longest-idle connections, and wait a moment.
      services_.metrics.recordAcceptError();
      shedIdle();
      listener.pause.expires_after(kAcceptPause);
      listener.pause.async_wait([this, &listener](beast::error_code waited) {
        if (!waited) accept(listener);
      });
      return;
    }
    if (!ec) admit(listener, std::move(socket));
    if (!listener.admin && shedRoomTaken()) {
      // The idle connections asked to make room close on their own threads: the next ones
      // wait in the backlog a moment for them rather than being taken and refused.
      listener.pause.expires_after(kShedPause);
      listener.pause.async_wait([this, &listener](beast::error_code waited) {
        if (!waited) accept(listener);
      });
      return;
    }
    accept(listener);
  });
}

bool HttpServer::shedRoomTaken() {
  std::lock_guard lock(connectionsMutex_);
  return connections_ >= connectionBound_ + kShedRoom;
}

void HttpServer::admit(Listener& listener, tcp::socket socket) {
  beast::error_code ec;
  auto peer = socket.remote_endpoint(ec);
  std::string remote = ec ? std::string() : peer.address().to_string();
  std::string key = clientKey(remote);
  const Options& o = services_.options;
  bool refused = false, perAddress = false, shed = false;
  {
    std::lock_guard lock(connectionsMutex_);
    if (listener.admin) {
      refused = adminConnections_ >= kAdminConnections;
      if (!refused) ++adminConnections_;
    } else {
      size_t& mine = perClient_[key];
      perAddress = o.maxConnectionsPerAddress > 0 && mine >= o.maxConnectionsPerAddress;
      // At the bound, the connections that have waited longest for a request make room; the
      // new one comes in over the bound only while there are such to close.
      const bool full = connections_ >= connectionBound_;
      if (full && !perAddress) shed = connections_ < connectionBound_ + kShedRoom;
      refused = perAddress || (full && !shed);
      if (!refused) {
        ++mine;
        ++connections_;
      } else if (mine == 0) {
        perClient_.erase(key);
      }
    }
  }
  if (shed && shedIdle() == 0) {
    // Nothing idle to close: every connection is busy, and this one is refused after all.
    std::lock_guard lock(connectionsMutex_);
    --connections_;
    if (--perClient_[key] == 0) perClient_.erase(key);
    refused = true;
  }
  if (refused) {
    services_.metrics.recordConnectionRefused(perAddress);
    // A short refusal, written at once into the fresh socket's buffer.
    std::string body = statusReply(Status::Unavailable);
    std::string busy = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + body;
    asio::write(socket, asio::buffer(busy), ec);
    socket.close(ec);
    return;
  }
  auto connection = std::make_shared<Connection>(std::move(socket), static_cast<ConnectionOwner&>(*this), router_, services_, std::move(remote),
                                                 std::move(key), listener.admin);
  {
    std::lock_guard lock(connectionsMutex_);
    open_[connection.get()] = connection;
  }
  connection->start();
}

size_t HttpServer::shedIdle() {
  // Every connection is taken out under the lock and judged after it: a connection whose last owner
  // lets go while the lock is held would run its destructor, which takes the lock again.
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto& [raw, weak] : open_)
      if (auto connection = weak.lock()) open.push_back(std::move(connection));
  }
  std::vector<std::pair<int64_t, std::shared_ptr<Connection>>> idle;
  for (auto& connection : open)
    if (int64_t since = connection->idleSince(); since >= 0) idle.emplace_back(since, std::move(connection));
  size_t shed = std::min(idle.size(), std::max<size_t>(8, idle.size() / 32));
  std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(shed), idle.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < shed; ++i) idle[i].second->closeIfIdle();
  services_.metrics.recordConnectionsShed(shed);
  return shed;
}

void HttpServer::connectionClosed(Connection& connection) {
  std::lock_guard lock(connectionsMutex_);
  open_.erase(&connection);
  if (connection.admin()) {
    --adminConnections_;
    return;
  }
  --connections_;
  auto mine = perClient_.find(connection.clientKey());
  if (mine != perClient_.end() && --mine->second == 0) perClient_.erase(mine);
}

void HttpServer::drain() {
  draining_ = true;
  asio::dispatch(strand_, [this] {
    beast::error_code ec;
    main_.acceptor.close(ec);
    main_.pause.cancel();
    admin_.acceptor.close(ec);
    admin_.pause.cancel();
    // No connection comes after this: each thread ends once its last one has.
    connectionThreads_.release();
  });
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(connectionsMutex_);
    for (auto& [raw, weak] : open_)
      if (auto connection = weak.lock()) open.push_back(std::move(connection));
  }
  for (auto& connection : open) connection->closeIfIdle();
}

}  // namespace rankd
