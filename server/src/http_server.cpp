#include "server/src/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sys/resource.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <optional>

#include "engine/core/sha256.h"
#include "game/proof/game_proof.h"
#include "server/src/client_address.h"
#include "server/src/game_request.h"
#include "server/src/page_files.h"
#include "server/src/replies.h"
#include "server/src/request_limits.h"
#include "server/src/ticket.h"
#include "server/src/web_files.h"

namespace rankd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kTopCount = 10;
constexpr size_t kMaxPage = 100;
constexpr size_t kMaxSearch = 64;
constexpr auto kLinger = std::chrono::seconds(1);
// How long a proof refused as busy is told to wait before it is posted again.
constexpr int kBusyRetryAfterSeconds = 30;

constexpr std::string_view kTextType = "text/plain; charset=utf-8";

bool parseCount(std::string_view text, size_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// "~~~~~~{"status":"verified"}", or "unverified" with the reason.
std::string verdictReply(ProofResult result) {
  nlohmann::json j;
  if (result == ProofResult::Verified)
    j = {{"status", "verified"}};
  else
    j = {{"status", "unverified"}, {"reason", proofResultName(result)}};
  return std::string(kMarker) + j.dump();
}

// What a proof refused as it was read counts as.
ProofResult refusalResult(pobbly::ProofRefusal refusal) {
  switch (refusal) {
    case pobbly::ProofRefusal::OverBound:
      return ProofResult::TooLarge;
    case pobbly::ProofRefusal::UnknownVersion:
      return ProofResult::UnknownVersion;
    case pobbly::ProofRefusal::OldVersion:
      return ProofResult::OldVersion;
    case pobbly::ProofRefusal::Malformed:
      break;
  }
  return ProofResult::Malformed;
}

// accept() failed for want of descriptors or memory, which a moment may bring back.
bool outOfDescriptors(const beast::error_code& ec) {
  if (!ec || ec.category() != boost::system::system_category()) return false;
  const int v = ec.value();
  return v == EMFILE || v == ENFILE || v == ENOBUFS || v == ENOMEM;
}

// How a request answered from the store (or a proof worker) is answered: status and body.
using StoreAnswer = std::function<void(Status, std::string)>;

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer& server, std::string remote, std::string clientKey, bool admin)
      : stream_(std::move(socket)),
        server_(server),
        services_(server.services_),
        remote_(std::move(remote)),
        clientKey_(std::move(clientKey)),
        admin_(admin) {
    services_.metrics.connectionOpened();
  }
  ~Session() {
    server_.remove(this);
    services_.metrics.connectionClosed();
  }

  void start() {
    server_.add(shared_from_this());
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

  // Closes the connection when it is waiting for a request; called on drain and to free
  // descriptors.
  void closeIfIdle() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (self->reading_ && self->buffer_.size() == 0) self->stream_.cancel();
    });
  }
  // When it began to wait for its next request (steady clock ticks), or -1 while it is busy.
  int64_t idleSince() const { return idleSince_.load(std::memory_order_relaxed); }
  bool admin() const { return admin_; }
  const std::string& clientKey() const { return clientKey_; }

 private:
  void read() {
    if (server_.draining_) return close();
    parser_.emplace();
    parser_->header_limit(kRequestHeaderLimit);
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

  void onRead(beast::error_code ec) {
    started_ = std::chrono::steady_clock::now();
    head_ = false;
    version_ = 11;
    rateKey_ = clientKey_;
    requestRemote_ = remote_;
    // A declared length over the bound stops the read before the header is done: the request
    // line has been read by then.
    if (ec == http::error::body_limit && parseTarget(parser_->get().target()).route == Route::Proof) {
      keepAlive_ = false;
      record_ = {};
      record_.method = std::string(parser_->get().method_string());
      record_.path = std::string(kProofPath);
      services_.metrics.recordProof(ProofResult::TooLarge, 0);
      return reply(Endpoint::Proof, Status::BodyTooLarge, statusReply(Status::BodyTooLarge));
    }
    if (ec == http::error::header_limit || ec == http::error::body_limit) {
      keepAlive_ = false;
      record_ = {};
      record_.method = "?";
      return reply(Endpoint::Other, Status::TooLarge, statusReply(Status::TooLarge));
    }
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::eof)
      return close();
    if (ec && ec.category() == http::make_error_code(http::error::end_of_stream).category()) {
      // Anything else the HTTP parser could not read.
      keepAlive_ = false;
      record_ = {};
      record_.method = "?";
      return reply(Endpoint::Other, Status::BadRequest, statusReply(Status::BadRequest));
    }
    if (ec) return close();
    handle(parser_->get());
  }

  void handle(const http::request<http::string_body>& request) {
    // HTTP/1.0 keeps the connection only when it asks to; the answer is in the request's version.
    keepAlive_ = request.keep_alive();
    version_ = request.version() == 10 ? 10 : 11;
    record_ = {};
    record_.method = std::string(request.method_string());
    clientOf(request);
    Target target = parseTarget(request.target());
    // Proofs are posted; everything else is a GET, with no body to speak of, or a HEAD, answered
    // as the GET would be without its body.
    const bool allowed = target.route == Route::Proof
                             ? request.method() == http::verb::post
                             : request.method() == http::verb::get || request.method() == http::verb::head;
    head_ = target.route != Route::Proof && request.method() == http::verb::head;
    if (!allowed) {
      record_.path = target.route == Route::Proof ? target.path : "?";
      return reply(Endpoint::Other, Status::MethodNotAllowed, statusReply(Status::MethodNotAllowed));
    }
    record_.path = target.valid ? target.path : "?";
    if (!target.valid) return reply(Endpoint::Other, Status::BadRequest, statusReply(Status::BadRequest));
    if (target.route != Route::Proof && request.body().size() > kRequestBodyLimit) {
      keepAlive_ = false;
      return reply(Endpoint::Other, Status::TooLarge, statusReply(Status::TooLarge));
    }
    if (admin_ && target.route != Route::Health && target.route != Route::Metrics)
      return reply(Endpoint::Other, Status::NotFound, statusReply(Status::NotFound));
    switch (target.route) {
      case Route::Proof:
        return handleProof(target, request.body());
      case Route::RankQuery:
      case Route::ScoreUpload:
        return handleGame(target);
      case Route::Ticket:
        return handleTicket(target);
      case Route::Top:
        return handleTop(target);
      case Route::Page:
        return handlePage(target.path);
      case Route::Play:
        return handlePlay(request, target.path);
      case Route::Health: {
        // 200 while the store answers: "ok", or "degraded: why" when it came back without its
        // data; 503 when it cannot be reached or can no longer keep what it is given.
        if (!services_.store.healthy()) return reply(Endpoint::Health, Status::Unavailable, "unavailable\n");
        std::string degraded = services_.store.degraded();
        return reply(Endpoint::Health, Status::Ok, degraded.empty() ? "ok\n" : "degraded: " + degraded + "\n");
      }
      case Route::Metrics:
        return reply(Endpoint::Metrics, Status::Ok, services_.metrics.render(),
                     "text/plain; version=0.0.4; charset=utf-8");
      case Route::Unknown:
        break;
    }
    reply(Endpoint::Other, Status::NotFound, statusReply(Status::NotFound));
  }

  // Who the request is from: the connection's peer, or behind the trusted proxy the address
  // its X-Real-IP names.
  void clientOf(const http::request<http::string_body>& request) {
    const std::string& proxy = services_.options.proxyAddress;
    if (proxy.empty() || remote_ != proxy) return;
    auto real = request.find("X-Real-IP");
    if (real == request.end()) return;
    beast::error_code ec;
    auto address = asio::ip::make_address(std::string(real->value()), ec);
    if (ec) return;
    requestRemote_ = address.to_string();
    rateKey_ = rankd::clientKey(requestRemote_);
  }

  void handleGame(const Target& target) {
    bool upload = target.route == Route::ScoreUpload;
    Endpoint endpoint = upload ? Endpoint::SetRank : Endpoint::GetRank;
    CheckLimits limits{.now = static_cast<int64_t>(std::time(nullptr)),
                       .windowSeconds = services_.options.limits.replayWindowSeconds,
                       .maxScore = services_.options.maxScore,
                       .key = &services_.key};
    CheckResult checked = checkGameRequest(upload, target.params, limits);
    GameRequest& r = checked.request;
    record_.upload = upload;
    record_.imei = r.imei;
    record_.time = r.time;
    record_.name = r.name;
    record_.score = r.scoreText;
    if (checked.status != Status::Ok) return reply(endpoint, checked.status, statusReply(checked.status));

    StoreAnswer answer = storeAnswer(endpoint);
    if (server_.storePool_)
      asio::post(*server_.storePool_, [this, self = shared_from_this(), r = std::move(r), answer]() mutable {
        answerGame(r, std::move(answer));
      });
    else
      answerGame(r, std::move(answer));
  }

  // The answer of a request that the store (and, for proofs, a worker) answers: the store answers
  // on this thread, or on the pool of a store whose calls block; either way the reply is written
  // on the connection's strand, and the guard keeps the io_context running until then.
  StoreAnswer storeAnswer(Endpoint endpoint) {
    stream_.expires_never();
    auto guard = asio::make_work_guard(stream_.get_executor());
    return [self = shared_from_this(), endpoint, guard = std::move(guard)](Status status, std::string body) {
      auto write = [self, endpoint, status, body = std::move(body)]() mutable {
        if (status == Status::Unavailable) return self->unavailable(endpoint);
        self->reply(endpoint, status, std::move(body));
      };
      // Runs at once when already on the strand, else is queued to it.
      asio::dispatch(self->stream_.get_executor(), std::move(write));
    };
  }

  // Answers a request the store did not admit; false when it was admitted.
  static bool answeredRefusal(Admission admission, const StoreAnswer& answer) {
    switch (admission) {
      case Admission::Admitted:
        return false;
      case Admission::RateLimited:
        answer(Status::RateLimited, statusReply(Status::RateLimited));
        return true;
      case Admission::Replayed:
        answer(Status::Replayed, statusReply(Status::Replayed));
        return true;
      case Admission::Unavailable:
        answer(Status::Unavailable, {});
        return true;
    }
    return false;
  }

  // Admits a checked request and answers it from the store: may run off the strand, so it
  // touches nothing of the session but the services.
  void answerGame(const GameRequest& r, StoreAnswer answer) {
    Store& store = services_.store;
    std::optional<RankAnswer> ranked;
    const ReplayKey key = replayKey(r, services_.options.limits.replayWindowSeconds);
    Admission admission = r.upload ? store.admit(rateKey_, r.imei, key)
                                   : store.admitAndRank(rateKey_, r.imei, key, kTopCount, ranked);
    if (answeredRefusal(admission, answer)) return;
    if (!r.upload) {
      if (!ranked) return answer(Status::Unavailable, {});
      return answer(Status::Ok, rankReply(*ranked));
    }
    store.submit(Upload{r.imei, r.name, r.score}, [answer = std::move(answer)](bool durable) {
      if (durable)
        answer(Status::Ok, statusReply(Status::Ok));
      else
        answer(Status::Unavailable, {});
    });
  }

  // A new game's ticket: the request is checked like a rank query and counted against the same
  // limits; the answer is "~~~~~~{"status":"ok","ticket":...}". Without --require-ticket every
  // game still asks, and is told "off" at once, with nothing checked or counted: a 4xx would be
  // an error in every browser's console.
  void handleTicket(const Target& target) {
    const SigningKey* secret = services_.proofs.ticketSecret();
    if (!secret) return reply(Endpoint::Ticket, Status::Ok, std::string(kMarker) + R"({"status":"off"})");
    CheckLimits limits{.now = static_cast<int64_t>(std::time(nullptr)),
                       .windowSeconds = services_.options.limits.replayWindowSeconds,
                       .maxScore = services_.options.maxScore,
                       .key = &services_.key};
    CheckResult checked = checkGameRequest(false, target.params, limits);
    GameRequest& r = checked.request;
    record_.imei = r.imei;
    record_.time = r.time;
    if (checked.status != Status::Ok) return reply(Endpoint::Ticket, checked.status, statusReply(checked.status));
    StoreAnswer answer = storeAnswer(Endpoint::Ticket);
    auto admitAndIssue = [this, self = shared_from_this(), r = std::move(r), secret, answer]() {
      if (answeredRefusal(services_.store.admit(rateKey_, r.imei, ticketReplayKey(r, services_.options.limits.replayWindowSeconds)), answer)) return;
      const std::string ticket = issueTicket(*secret, r.imei, static_cast<int64_t>(std::time(nullptr)));
      answer(Status::Ok, std::string(kMarker) + nlohmann::json{{"status", "ok"}, {"ticket", ticket}}.dump());
    };
    if (server_.storePool_)
      asio::post(*server_.storePool_, std::move(admitAndIssue));
    else
      admitAndIssue();
  }

  // A game's proof: the request is checked and admitted like a rank query (its signature over
  // the proof's hash), the proof read within its bounds, then played again on the checker's
  // pool; the answer is its verdict.
  void handleProof(const Target& target, const std::string& body) {
    CheckLimits limits{.now = static_cast<int64_t>(std::time(nullptr)),
                       .windowSeconds = services_.options.limits.replayWindowSeconds,
                       .maxScore = services_.options.maxScore,
                       .key = &services_.key};
    CheckResult checked = checkProofRequest(target.params, pobbly::sha256Hex(body), limits);
    GameRequest& r = checked.request;
    record_.imei = r.imei;
    record_.time = r.time;
    if (checked.status != Status::Ok) return reply(Endpoint::Proof, checked.status, statusReply(checked.status));
    std::string error;
    pobbly::ProofRefusal refusal = pobbly::ProofRefusal::Malformed;
    std::optional<pobbly::GameProof> proof = pobbly::decodeProof(body, services_.proofs.bounds(), error, &refusal);
    if (!proof) {
      services_.metrics.recordProof(refusalResult(refusal), 0);
      return reply(Endpoint::Proof, Status::BadProof,
                   std::string(kMarker) + nlohmann::json{{"status", word(Status::BadProof)}, {"reason", error}}.dump(
                                              -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    record_.score = std::to_string(proof->finalScore);
    // Judged without playing (another device's, a start the table refuses, a clock that does not
    // fit): answered once admitted, with no worker's time spent.
    const std::optional<ProofResult> refused = services_.proofs.refusalBeforePlay(*proof, r.imei, r.seconds);
    // What was read goes now: the proof waits for its worker as the bytes it came as.
    proof.reset();

    StoreAnswer answer = storeAnswer(Endpoint::Proof);
    auto admitAndCheck = [this, self = shared_from_this(), r = std::move(r), bytes = body, answer,
                          refused]() mutable {
      if (answeredRefusal(services_.store.admit(rateKey_, r.imei, replayKey(r, services_.options.limits.replayWindowSeconds)), answer)) return;
      if (refused) {
        services_.metrics.recordProof(*refused, 0);
        return answer(Status::Ok, verdictReply(*refused));
      }
      bool queued = services_.proofs.submit(std::move(bytes), r.imei, r.seconds, [answer](const ProofVerdict& v) {
        if (!v.stored) return answer(Status::Unavailable, {});
        // Not played: taken out of the queue by a stop.
        if (v.result == ProofResult::Busy) return answer(Status::Busy, statusReply(Status::Busy));
        answer(Status::Ok, verdictReply(v.result));
      });
      if (!queued) {
        services_.metrics.recordProof(ProofResult::Busy, 0);
        answer(Status::Busy, statusReply(Status::Busy));
      }
    };
    if (server_.storePool_)
      asio::post(*server_.storePool_, std::move(admitAndCheck));
    else
      admitAndCheck();
  }

  void unavailable(Endpoint endpoint) {
    services_.metrics.recordStoreError();
    reply(endpoint, Status::Unavailable, statusReply(Status::Unavailable));
  }

  void handleTop(const Target& target) {
    size_t offset = 0, limit = kMaxPage;
    std::string search;
    bool ok = true;
    for (const auto& [key, value] : target.params) {
      if (key == "offset")
        ok = ok && parseCount(value, offset);
      else if (key == "limit")
        ok = ok && parseCount(value, limit) && limit >= 1 && limit <= kMaxPage;
      else if (key == "q") {
        ok = ok && value.size() <= kMaxSearch;
        search = value;
      }
    }
    if (!ok) return reply(Endpoint::Top, Status::BadRequest, R"({"status":"bad_request"})", "application/json");
    if (!search.empty()) {
      // Searches have a budget of their own, apart from the game's requests.
      Admission admitted = services_.store.admitSearch(rateKey_);
      if (admitted == Admission::RateLimited)
        return reply(Endpoint::Top, Status::RateLimited, R"({"status":"rate_limited"})", "application/json");
      if (admitted == Admission::Unavailable) {
        services_.metrics.recordStoreError();
        return reply(Endpoint::Top, Status::Unavailable, R"({"status":"unavailable"})", "application/json");
      }
    }
    std::optional<TopPage> page = services_.store.top(offset, limit, search);
    if (!page) {
      services_.metrics.recordStoreError();
      return reply(Endpoint::Top, Status::Unavailable, R"({"status":"unavailable"})", "application/json");
    }
    reply(Endpoint::Top, Status::Ok, topJson(*page, offset), "application/json");
  }

  void handlePage(const std::string& path) {
    for (const PageFile& file : pageFiles())
      if (file.path == path) return reply(Endpoint::Page, Status::Ok, std::string(file.body), file.contentType);
    reply(Endpoint::Page, Status::NotFound, "not found\n");
  }

  void handlePlay(const http::request<http::string_body>& request, const std::string& path) {
    const std::string& root = services_.options.webDir;
    if (root.empty()) return reply(Endpoint::Play, Status::NotFound, "no web build is served here\n");
    WebFileReply file = webFileReply(root, path, request[http::field::accept_encoding],
                                     request[http::field::if_none_match]);
    switch (file.kind) {
      case WebFileReply::Kind::NotFound:
        return reply(Endpoint::Play, Status::NotFound, "not found\n");
      case WebFileReply::Kind::Redirect: {
        auto& res = response_.emplace(http::status::moved_permanently, version_);
        res.set(http::field::location, file.location);
        return send(Endpoint::Play, Status::Ok, "text/plain");
      }
      case WebFileReply::Kind::NotModified: {
        auto& res = response_.emplace(http::status::not_modified, version_);
        res.set(http::field::etag, file.etag);
        res.set(http::field::cache_control, file.cacheControl);
        if (file.varies) res.set(http::field::vary, "Accept-Encoding");
        res.keep_alive(keepAlive_ && !server_.draining_);
        finish(Endpoint::Play, Status::Ok, 304);
        return transmit(res, [](Session&) {});
      }
      case WebFileReply::Kind::File:
        break;
    }
    beast::error_code ec;
    http::file_body::value_type body;
    body.open(file.file.c_str(), beast::file_mode::scan, ec);
    if (ec) return reply(Endpoint::Play, Status::NotFound, "not found\n");
    auto& res = fileResponse_.emplace(http::status::ok, version_);
    res.set(http::field::content_type, file.contentType);
    res.set(http::field::cache_control, file.cacheControl);
    res.set(http::field::etag, file.etag);
    if (!file.contentEncoding.empty()) res.set(http::field::content_encoding, file.contentEncoding);
    if (file.varies) res.set(http::field::vary, "Accept-Encoding");
    res.body() = std::move(body);
    res.keep_alive(keepAlive_ && !server_.draining_);
    res.prepare_payload();
    finish(Endpoint::Play, Status::Ok, 200);
    transmit(res, [](Session& self) { self.fileResponse_.reset(); });
  }

  // Writes a prepared answer, only its header for a HEAD (its Content-Length is the GET's),
  // then reads the next request or closes; `after` runs once the write is done.
  template <class Body, class After>
  void transmit(http::response<Body>& res, After after) {
    stream_.expires_after(std::chrono::seconds(services_.options.readTimeoutSeconds));
    if (head_) {
      auto serializer = std::make_shared<http::response_serializer<Body>>(res);
      http::async_write_header(stream_, *serializer,
                               [self = shared_from_this(), serializer, after](beast::error_code ec, size_t) {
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

  void reply(Endpoint endpoint, Status status, std::string body, std::string_view contentType = kTextType) {
    auto& res = response_.emplace(static_cast<http::status>(httpCode(status)), version_);
    res.body() = std::move(body);
    // A proof that found no room is posted again later: it is never judged by the load.
    if (status == Status::Busy) res.set(http::field::retry_after, std::to_string(kBusyRetryAfterSeconds));
    send(endpoint, status, contentType);
  }

  void send(Endpoint endpoint, Status status, std::string_view contentType) {
    auto& res = *response_;
    res.set(http::field::content_type, contentType);
    res.set(http::field::cache_control, "no-store");
    // A refusal for want of room or of the store: the game may send it again shortly.
    if (status == Status::Unavailable || status == Status::RateLimited)
      res.set(http::field::retry_after,
              status == Status::RateLimited ? std::to_string(services_.options.limits.rateWindowSeconds) : "5");
    res.keep_alive(keepAlive_ && !server_.draining_);
    res.prepare_payload();
    finish(endpoint, status, res.result_int());
    transmit(res, [](Session&) {});
  }

  void finish(Endpoint endpoint, Status status, unsigned httpCode) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    services_.metrics.recordRequest(endpoint, status, seconds);
    record_.remote = requestRemote_;
    record_.httpCode = httpCode;
    record_.outcome = word(status);
    record_.seconds = seconds;
    services_.log.write(record_);
  }

  void written(beast::error_code ec) {
    bool again = response_ ? response_->keep_alive() : keepAlive_ && !server_.draining_;
    response_.reset();
    if (ec) return close();
    if (!again) return linger();
    read();
  }

  // Half-closes, then reads what the client still sends for a moment, so that a reply to a
  // request cut short (too large, unreadable) is not lost to a reset.
  void linger() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(kLinger);
    drainInput();
  }

  void drainInput() {
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->drainInput();
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  HttpServer& server_;
  Services& services_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  std::optional<http::response<http::file_body>> fileResponse_;
  std::array<char, 4096> discard_;
  std::string remote_;
  std::string clientKey_;  // what the per-client connection cap counts it under
  std::string rateKey_;    // what the rate limits count the request under
  std::string requestRemote_;  // the request's client address, for the log
  bool admin_;             // accepted on the admin address: /healthz and /metrics only
  std::atomic<int64_t> idleSince_{-1};
  AccessRecord record_;
  std::chrono::steady_clock::time_point started_;
  bool reading_ = false;
  bool keepAlive_ = true;
  bool head_ = false;        // the request is a HEAD: the answer goes without its body
  unsigned version_ = 11;    // the request's HTTP version, which the answer takes
};

HttpServer::HttpServer(asio::io_context& io, Services services)
    : io_(io), services_(services), strand_(asio::make_strand(io)), main_(strand_, false), admin_(strand_, true) {
  if (services_.store.blocking()) storePool_.emplace(kStorePoolThreads);
}

HttpServer::~HttpServer() {
  if (storePool_) storePool_->join();
}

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
  listener.acceptor.async_accept(asio::make_strand(io_), [this, &listener](beast::error_code ec, tcp::socket socket) {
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
    accept(listener);
  });
}

void HttpServer::admit(Listener& listener, tcp::socket socket) {
  beast::error_code ec;
  auto peer = socket.remote_endpoint(ec);
  std::string remote = ec ? std::string() : peer.address().to_string();
  std::string key = clientKey(remote);
  const Options& o = services_.options;
  bool refused = false, perAddress = false, shed = false;
  {
    std::lock_guard lock(sessionsMutex_);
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
    std::lock_guard lock(sessionsMutex_);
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
  std::make_shared<Session>(std::move(socket), *this, std::move(remote), std::move(key), listener.admin)->start();
}

size_t HttpServer::shedIdle() {
  // Every session is taken out under the lock and judged after it: a session whose last owner
  // lets go while the lock is held would run its destructor, which takes the lock again.
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [raw, weak] : sessions_)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  std::vector<std::pair<int64_t, std::shared_ptr<Session>>> idle;
  for (auto& session : open)
    if (int64_t since = session->idleSince(); since >= 0) idle.emplace_back(since, std::move(session));
  size_t shed = std::min(idle.size(), std::max<size_t>(8, idle.size() / 32));
  std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(shed), idle.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < shed; ++i) idle[i].second->closeIfIdle();
  services_.metrics.recordConnectionsShed(shed);
  return shed;
}

void HttpServer::add(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(sessionsMutex_);
  sessions_[session.get()] = session;
}

void HttpServer::remove(Session* session) {
  std::lock_guard lock(sessionsMutex_);
  sessions_.erase(session);
  if (session->admin()) {
    --adminConnections_;
    return;
  }
  --connections_;
  auto mine = perClient_.find(session->clientKey());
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
  });
  std::vector<std::shared_ptr<Session>> open;
  {
    std::lock_guard lock(sessionsMutex_);
    for (auto& [raw, weak] : sessions_)
      if (auto session = weak.lock()) open.push_back(std::move(session));
  }
  for (auto& session : open) session->closeIfIdle();
}

}  // namespace rankd
