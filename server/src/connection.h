// One client connection on Boost.Beast: keep-alive requests read one after another on the
// connection's thread, a read time-out, an 8 KiB bound on the request line and headers, HEAD
// answered without its body, HTTP/1.0 answered in kind, and a moment's lingering after a reply
// to a request cut short. What a request means is the router's: the connection is the
// endpoints' Responder.
#pragma once

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "server/src/access_log.h"
#include "server/src/endpoint.h"
#include "server/src/router.h"
#include "server/src/services.h"

namespace rankd {

class Connection;

// The server that holds the connections: told when one goes, asked whether it is stopping.
class ConnectionOwner {
 public:
  virtual bool draining() const = 0;
  // Called from the connection's destructor.
  virtual void connectionClosed(Connection& connection) = 0;

 protected:
  ~ConnectionOwner() = default;
};

class Connection : public std::enable_shared_from_this<Connection>, private Responder {
 public:
  Connection(boost::asio::ip::tcp::socket socket, ConnectionOwner& owner, Router& router, Services services,
             std::string remote, std::string clientKey, bool admin);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void start();
  // Closes the connection when it is waiting for a request; called on drain and to free
  // descriptors.
  void closeIfIdle();
  // When it began to wait for its next request (steady clock ticks), or -1 while it is busy.
  int64_t idleSince() const { return idleSince_.load(std::memory_order_relaxed); }
  bool admin() const { return admin_; }
  const std::string& clientKey() const { return clientKey_; }

 private:
  void read();
  void onRead(boost::beast::error_code ec);
  void handle(const boost::beast::http::request<boost::beast::http::string_body>& message);

  // Responder
  void reply(Endpoint endpoint, Status status, std::string body, std::string_view contentType) override;
  void replyBytes(Endpoint endpoint, Status status, std::string_view body, std::string_view contentType,
                  std::shared_ptr<const void> owner) override;
  void replyFile(const WebFileReply& file) override;
  DeferredAnswer defer(Endpoint endpoint) override;
  void answer(Endpoint endpoint, Status status, std::string body) override;
  void replyImmutable(Endpoint endpoint, std::string body, std::string_view contentType,
                      const std::vector<std::pair<std::string, std::string>>& headers) override;
  Later deferAnswer() override;
  void closeAfterReply() override { keepAlive_ = false; }

  // Writes a prepared answer, only its header for a HEAD (its Content-Length is the GET's),
  // then reads the next request or closes; `after` runs once the write is done.
  template <class Body, class After>
  void transmit(boost::beast::http::response<Body>& res, After after);
  void send(Endpoint endpoint, Status status, std::string_view contentType);
  // The headers every answer from an endpoint carries.
  template <class Body>
  void prepare(boost::beast::http::response<Body>& res, Status status, std::string_view contentType);
  // Counts the answer and writes its access log line.
  void finish(Endpoint endpoint, Status status, unsigned httpCode);
  void written(boost::beast::error_code ec);
  // Half-closes, then reads what the client still sends for a moment, so that a reply to a
  // request cut short (too large, unreadable) is not lost to a reset.
  void linger();
  void drainInput();
  void close();
  bool keepsAlive() const { return keepAlive_ && !owner_.draining(); }

  boost::beast::tcp_stream stream_;
  ConnectionOwner& owner_;
  Router& router_;
  Services services_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<boost::beast::http::response<boost::beast::http::string_body>> response_;
  std::optional<boost::beast::http::response<boost::beast::http::file_body>> fileResponse_;
  std::optional<boost::beast::http::response<boost::beast::http::span_body<const char>>> bytesResponse_;
  std::shared_ptr<const void> bytesOwner_;  // keeps the bytes of bytesResponse_ until written
  std::array<char, 4096> discard_;
  std::string remote_;
  std::string clientKey_;  // what the per-client connection cap counts it under
  bool admin_;             // accepted on the admin address: /healthz and /metrics only
  // From the start: a connection just taken waits for its first request, even before its
  // thread has begun to read it.
  std::atomic<int64_t> idleSince_{std::chrono::steady_clock::now().time_since_epoch().count()};
  AccessRecord record_;
  std::chrono::steady_clock::time_point started_;
  bool reading_ = false;
  bool keepAlive_ = true;
  bool head_ = false;      // the request is a HEAD: the answer goes without its body
  unsigned version_ = 11;  // the request's HTTP version, which the answer takes
};

}  // namespace rankd
