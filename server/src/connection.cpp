/*
 * Runs one client's HTTP exchange as a chain of asynchronous steps: read parses a request, onRead
 * sorts failures from requests, handle passes it to the router, and the router answers through a
 * Responder call. An answer is built in one of the three response members, counted and logged by
 * finish, then sent by transmit, whose completion goes through written to the next read, a
 * lingering close or a plain close. The completion handlers hold a shared_ptr to the connection,
 * which keeps it alive while an operation is pending. Deferred answers return to the stream's
 * executor before they touch its state.
 */
#include "server/src/connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "server/src/game_request.h"
#include "server/src/replies.h"
#include "server/src/request_limits.h"

namespace rankd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kLinger = std::chrono::seconds(1);
// How long a proof refused as busy is told to wait before it is posted again.
constexpr int kBusyRetryAfterSeconds = 30;

}  // namespace

Connection::Connection(tcp::socket socket, ConnectionOwner& owner, Router& router, Services services,
                       std::string remote, std::string clientKey, bool admin)
    : stream_(std::move(socket)),
      owner_(owner),
      router_(router),
      services_(services),
      remote_(std::move(remote)),
      clientKey_(std::move(clientKey)),
      admin_(admin) {
  services_.metrics.connectionOpened();
}

// Pairs with the count made in the constructor. During connectionClosed the owner can still read
// the members, but can no longer obtain a shared_ptr from the connection.
Connection::~Connection() {
  owner_.connectionClosed(*this);
  services_.metrics.connectionClosed();
}

// Dispatched so that the first read runs on the stream's executor, whichever thread calls this.
// The connection must already be held by a shared_ptr.
void Connection::start() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
}

// Decided on the stream's executor because reading_ and buffer_ are not atomic. The cancelled read
// completes with operation_aborted, which onRead turns into a close.
void Connection::closeIfIdle() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    if (self->reading_ && self->buffer_.size() == 0) self->stream_.cancel();
  });
}

void Connection::read() {
  if (owner_.draining()) return close();
  // A Beast parser serves one message, so each request gets a fresh one. buffer_ is kept, since it
  // may already hold the start of a pipelined request.
  parser_.emplace();
  parser_->header_limit(kRequestHeaderLimit);
  // The proof's bound holds for every route here: the limit is set before the path is known.
  parser_->body_limit(kProofBodyLimit);
  stream_.expires_after(std::chrono::seconds(services_.options.readTimeoutSeconds));
  reading_ = true;
  idleSince_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->reading_ = false;
    self->idleSince_.store(-1, std::memory_order_relaxed);
    self->onRead(ec);
  });
}

void Connection::onRead(beast::error_code ec) {
  // The clock starts once the read is over, so the seconds logged leave out the wait for the
  // client. head_ and version_ are reset here because the error replies below go out without
  // handle having set them.
  started_ = std::chrono::steady_clock::now();
  head_ = false;
  version_ = 11;
  record_ = {};
  record_.remote = remote_;
  // A declared length over the bound stops the read before the header is done: the request
  // line has been read by then.
  if (ec == http::error::body_limit && parseTarget(parser_->get().target()).route == Route::Proof) {
    // The rest of the body stays unread, so the start of a next request could not be found in the
    // stream.
    keepAlive_ = false;
    record_.method = std::string(parser_->get().method_string());
    record_.path = std::string(kProofPath);
    return router_.refuseProofBody(*this);
  }
  if (ec == http::error::header_limit || ec == http::error::body_limit) {
    keepAlive_ = false;
    record_.method = "?";
    return reply(Endpoint::Other, Status::TooLarge, statusReply(Status::TooLarge), kTextType);
  }
  // These reads end with no reply, no count and no log line.
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
      ec == asio::error::connection_reset || ec == asio::error::eof)
    return close();
  // The HTTP parser's errors share one category, so comparing with that of end_of_stream tells
  // them from socket errors, which fall to the plain close below.
  if (ec && ec.category() == http::make_error_code(http::error::end_of_stream).category()) {
    // Anything else the HTTP parser could not read.
    keepAlive_ = false;
    record_.method = "?";
    return reply(Endpoint::Other, Status::BadRequest, statusReply(Status::BadRequest), kTextType);
  }
  if (ec) return close();
  handle(parser_->get());
}

void Connection::handle(const http::request<http::string_body>& message) {
  // HTTP/1.0 keeps the connection only when it asks to; the answer is in the request's version.
  keepAlive_ = message.keep_alive();
  version_ = message.version() == 10 ? 10 : 11;
  // The Request lives only for this call, and its message and record refer to members of the
  // connection: an endpoint that answers later must copy out what it needs before route returns.
  Request request{.message = message,
                  .target = parseTarget(message.target()),
                  .rateKey = clientKey_,
                  .admin = admin_,
                  .record = record_};
  // Every GET route answers HEAD as it would GET, without the body.
  head_ = request.target.route != Route::Proof && message.method() == http::verb::head;
  router_.route(request, *this);
}

DeferredAnswer Connection::defer(Endpoint endpoint) {
  // The store answers on this thread, or on the pool of a store whose calls block; either way
  // the reply is written on the connection's thread, and the guard keeps the io_context
  // running until then.
  stream_.expires_never();
  auto guard = asio::make_work_guard(stream_.get_executor());
  // The captured self is what keeps the connection alive until the answer comes, as no read or
  // write is pending on it meanwhile.
  return [self = shared_from_this(), endpoint, guard = std::move(guard)](Status status, std::string body) {
    auto write = [self, endpoint, status, body = std::move(body)]() mutable {
      self->answer(endpoint, status, std::move(body));
    };
    // Runs at once when already on the connection's thread, else is queued to it.
    asio::dispatch(self->stream_.get_executor(), std::move(write));
  };
}

// Holds the connection and its io_context as defer does, but lets the caller pick the form of
// reply later. The cast to the private base Responder is possible because it is made inside a
// member.
Responder::Later Connection::deferAnswer() {
  stream_.expires_never();
  auto guard = asio::make_work_guard(stream_.get_executor());
  return [self = shared_from_this(), guard = std::move(guard)](std::function<void(Responder&)> answer) {
    asio::dispatch(self->stream_.get_executor(),
                   [self, answer = std::move(answer)] { answer(static_cast<Responder&>(*self)); });
  };
}

// Sets its headers itself, since prepare would mark the answer no-store. The given headers come
// last, so one of the same name replaces a header set above.
void Connection::replyImmutable(Endpoint endpoint, std::string body, std::string_view contentType,
                                const std::vector<std::pair<std::string, std::string>>& headers) {
  auto& res = response_.emplace(http::status::ok, version_);
  res.body() = std::move(body);
  res.set(http::field::content_type, contentType);
  res.set(http::field::cache_control, "public, max-age=31536000, immutable");
  for (const auto& [name, value] : headers) res.set(name, value);
  res.keep_alive(keepsAlive());
  res.prepare_payload();
  finish(endpoint, Status::Ok, 200);
  transmit(res, [](Connection&) {});
}

// Deferred and immediate store answers meet here. For Unavailable the body passed in is dropped
// for the text of statusReply.
void Connection::answer(Endpoint endpoint, Status status, std::string body) {
  if (status != Status::Unavailable) return reply(endpoint, status, std::move(body), kTextType);
  services_.metrics.recordStoreError();
  reply(endpoint, Status::Unavailable, statusReply(Status::Unavailable), kTextType);
}

void Connection::replyFile(const WebFileReply& file) {
  switch (file.kind) {
    case WebFileReply::Kind::NotFound:
      return reply(Endpoint::Play, Status::NotFound, "not found\n", kTextType);
    case WebFileReply::Kind::Redirect: {
      auto& res = response_.emplace(http::status::moved_permanently, version_);
      res.set(http::field::location, file.location);
      // Logged with the outcome of Ok but the code 301, which send takes from the response.
      return send(Endpoint::Play, Status::Ok, "text/plain");
    }
    case WebFileReply::Kind::NotModified: {
      auto& res = response_.emplace(http::status::not_modified, version_);
      res.set(http::field::etag, file.etag);
      res.set(http::field::cache_control, file.cacheControl);
      if (file.varies) res.set(http::field::vary, "Accept-Encoding");
      // prepare is skipped: its no-store would replace the cache rule just set.
      res.keep_alive(keepsAlive());
      finish(Endpoint::Play, Status::Ok, 304);
      return transmit(res, [](Connection&) {});
    }
    case WebFileReply::Kind::File:
      break;
  }
  beast::error_code ec;
  http::file_body::value_type body;
  // Opened before the response is built, so that a failure can still become a 404.
  body.open(file.file.c_str(), beast::file_mode::scan, ec);
  if (ec) return reply(Endpoint::Play, Status::NotFound, "not found\n", kTextType);
  auto& res = fileResponse_.emplace(http::status::ok, version_);
  res.set(http::field::content_type, file.contentType);
  res.set(http::field::cache_control, file.cacheControl);
  res.set(http::field::etag, file.etag);
  if (!file.contentEncoding.empty()) res.set(http::field::content_encoding, file.contentEncoding);
  if (file.varies) res.set(http::field::vary, "Accept-Encoding");
  res.body() = std::move(body);
  res.keep_alive(keepsAlive());
  res.prepare_payload();
  finish(Endpoint::Play, Status::Ok, 200);
  // The reset destroys the body and so closes the file, once the write is over.
  transmit(res, [](Connection& self) { self.fileResponse_.reset(); });
}

// The write refers to res until it completes, so res must be one of the response members, not a
// local. The deadline is set anew because a deferred answer has lifted it.
template <class Body, class After>
void Connection::transmit(http::response<Body>& res, After after) {
  stream_.expires_after(std::chrono::seconds(services_.options.readTimeoutSeconds));
  if (head_) {
    // Beast takes the serializer by reference; the handler's shared_ptr keeps it until the header
    // is written.
    auto serializer = std::make_shared<http::response_serializer<Body>>(res);
    http::async_write_header(stream_, *serializer,
                             [self = shared_from_this(), serializer, after](beast::error_code ec, size_t) {
                               // Drops what this response held before written can start on the
                               // next request.
                               after(*self);
                               self->written(ec);
                             });
    return;
  }
  http::async_write(stream_, res, [self = shared_from_this(), after](beast::error_code ec, size_t) {
    after(*self);
    self->written(ec);
  });
}

void Connection::reply(Endpoint endpoint, Status status, std::string body, std::string_view contentType) {
  auto& res = response_.emplace(static_cast<http::status>(httpCode(status)), version_);
  res.body() = std::move(body);
  // A proof that found no room is posted again later: it is never judged by the load.
  if (status == Status::Busy) res.set(http::field::retry_after, std::to_string(kBusyRetryAfterSeconds));
  send(endpoint, status, contentType);
}

void Connection::replyBytes(Endpoint endpoint, Status status, std::string_view body, std::string_view contentType,
                            std::shared_ptr<const void> owner) {
  auto& res = bytesResponse_.emplace(static_cast<http::status>(httpCode(status)), version_);
  // A pointer and a length only: the bytes are not copied, hence the owner kept beside them.
  res.body() = {body.data(), body.size()};
  bytesOwner_ = std::move(owner);
  prepare(res, status, contentType);
  finish(endpoint, status, res.result_int());
  transmit(res, [](Connection& self) {
    self.bytesResponse_.reset();
    self.bytesOwner_.reset();
  });
}

// Sends what the caller has just put in response_, which must not be empty.
void Connection::send(Endpoint endpoint, Status status, std::string_view contentType) {
  auto& res = *response_;
  prepare(res, status, contentType);
  finish(endpoint, status, res.result_int());
  transmit(res, [](Connection&) {});
}

// Call it once the body is set, as prepare_payload derives Content-Length from it. Busy is left
// out of the Retry-After cases: reply has set its own, longer wait.
template <class Body>
void Connection::prepare(http::response<Body>& res, Status status, std::string_view contentType) {
  res.set(http::field::content_type, contentType);
  res.set(http::field::cache_control, "no-store");
  // A refusal for want of room or of the store: the game may send it again shortly.
  if (status == Status::Unavailable || status == Status::Full || status == Status::RateLimited)
    res.set(http::field::retry_after,
            status == Status::RateLimited ? std::to_string(services_.options.limits.rateWindowSeconds) : "5");
  res.keep_alive(keepsAlive());
  res.prepare_payload();
}

// Runs before the write starts, so the count and the line tell what was answered, not whether it
// arrived. The code is passed apart from the status because 200, 301 and 304 all go under Ok.
void Connection::finish(Endpoint endpoint, Status status, unsigned httpCode) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  services_.metrics.recordRequest(endpoint, status, seconds);
  record_.httpCode = httpCode;
  record_.outcome = word(status);
  record_.seconds = seconds;
  services_.log.write(record_);
}

void Connection::written(beast::error_code ec) {
  // A response_ still present decides by what its header told the client. File and bytes answers
  // leave it empty and ask keepsAlive again, which also sees a drain begun during the write. The
  // reset below keeps that test true for the next answer.
  bool again = response_ ? response_->keep_alive() : keepsAlive();
  response_.reset();
  if (ec) return close();
  if (!again) return linger();
  read();
}

void Connection::linger() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  // Set once and not renewed by drainInput, so kLinger bounds the whole drain however much the
  // client sends.
  stream_.expires_after(kLinger);
  drainInput();
}

// Starts itself again until a read fails, through the client's close, an error or the deadline set
// in linger. The bytes read are overwritten unseen.
void Connection::drainInput() {
  stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec) return self->close();
    self->drainInput();
  });
}

// Starts no further operation, so the handlers' hold on the connection ends here. Errors from the
// shutdown are ignored, as the peer may already be gone.
void Connection::close() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
  stream_.close();
}

}  // namespace rankd
