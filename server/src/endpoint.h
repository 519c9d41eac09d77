// What an endpoint is handed for one request and how it answers it: at once, on the
// connection's thread, or later, from a store's or a proof worker's thread. Every endpoint is
// a function of (Request, Responder, EndpointContext); the connection that read the request is
// the Responder, and nothing else of it is seen here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/src/access_log.h"
#include "server/src/game_request.h"
#include "server/src/metrics.h"
#include "server/src/replies.h"
#include "server/src/reply_cache.h"
#include "server/src/services.h"
#include "server/src/status.h"
#include "server/src/store.h"
#include "server/src/store_pool.h"
#include "server/src/web_files.h"

namespace rankd {

inline constexpr std::string_view kTextType = "text/plain; charset=utf-8";
inline constexpr std::string_view kJsonType = "application/json";

// An answer that comes later: called once, from any thread, with the status and the body
// (Unavailable needs no body: the connection counts the store error and writes the refusal).
using DeferredAnswer = std::function<void(Status, std::string body)>;

class Responder {
 public:
  // Answers now; the status sets the HTTP code and, for the refusals a client may try again
  // after, Retry-After.
  virtual void reply(Endpoint endpoint, Status status, std::string body,
                     std::string_view contentType = kTextType) = 0;
  // Answers with bytes kept elsewhere, sent as they are: `owner` keeps them until they are
  // written (none for bytes that live as long as the program).
  virtual void replyBytes(Endpoint endpoint, Status status, std::string_view body, std::string_view contentType,
                          std::shared_ptr<const void> owner) = 0;
  // Answers with a file of the web build, its redirect or its 304.
  virtual void replyFile(const WebFileReply& file) = 0;
  // For an answer the store or a proof worker gives: lifts the read time-out and keeps the
  // connection until it comes.
  virtual DeferredAnswer defer(Endpoint endpoint) = 0;
  // Answers now as a deferred answer would (Unavailable with no body: the store error is
  // counted and the refusal written), for a store that answered at once.
  virtual void answer(Endpoint endpoint, Status status, std::string body) = 0;
  // Answers 200 with bytes that never change under the request's path, for any cache to keep a
  // year (Cache-Control: public, max-age=31536000, immutable), with these headers besides.
  virtual void replyImmutable(Endpoint endpoint, std::string body, std::string_view contentType,
                              const std::vector<std::pair<std::string, std::string>>& headers) = 0;
  // For a later answer of any form: the function returned is called once, from any thread, with
  // how to answer, which then runs on the connection's thread with this Responder.
  using Later = std::function<void(std::function<void(Responder&)>)>;
  virtual Later deferAnswer() = 0;
  // The connection closes once the answer is written.
  virtual void closeAfterReply() = 0;

 protected:
  ~Responder() = default;
};

struct Request {
  const boost::beast::http::request<boost::beast::http::string_body>& message;
  Target target;
  std::string rateKey;   // what the rate limits count it under: its client's address key
  bool admin = false;    // taken on the admin address: /healthz and /metrics only
  AccessRecord& record;  // its access log line, which the endpoint fills as it reads the request
};

struct EndpointContext {
  Services services;
  StorePool& storePool;
  ReplyCache& topPages;  // the replies of /api/top
  // The bounds a game request is checked against, with the clock read now.
  CheckLimits checkLimits() const;
};

// The refusal an admission stands for; Ok when the store admitted the request.
Status refusalOf(Admission admission);

// Answers a request the store did not admit, through `answer` (a DeferredAnswer, or any
// callable of (Status, std::string)); false when it was admitted.
template <class Answer>
bool answeredRefusal(Admission admission, const Answer& answer) {
  const Status status = refusalOf(admission);
  if (status == Status::Ok) return false;
  answer(status, status == Status::Unavailable ? std::string() : statusReply(status));
  return true;
}

}  // namespace rankd
