// The asynchronous HTTP client: transfers run off the main thread, and each reply is handed to
// its callback on the main thread in the director's HTTP pump (once per frame step).
//
// Every request belongs to the node that sent it. A reply reaches its callback only while that
// node lives and is in the running scene; a request whose node has been destroyed, or has left
// the running scene after being in it, is cancelled (or its reply dropped) at the next pump, so
// no reply can ever reach a freed layer. A request is never answered inside send(): even a
// request that fails at once (every client fails a URL that is not http or https so) is
// answered in a later pump.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/services/recent_calls.h"

namespace pobbly {

class Node;

struct HttpRequest {
  std::string url;
  std::string tag;  // a label the reply carries back ("GET INFO")
  // A request with a body is a POST of these bytes as application/octet-stream; one without is
  // a GET.
  std::string body;
  // The reply's headers the caller reads (names in any case); the reply carries those it had.
  std::vector<std::string> replyHeaders{};
};

struct HttpResponse {
  // false: no connection, a time-out, a body over the bound, an HTTP status outside 200-299,
  // a URL that is not http(s), or any other transfer failure.
  bool succeeded = false;
  long status = 0;  // the HTTP status; 0 when no reply came
  std::string body;
  std::string error;  // what failed, for the log; never holds the URL
  std::string tag;
  // The request's replyHeaders that the reply had: (name as asked, value), in that order.
  std::vector<std::pair<std::string, std::string>> headers{};
  // A header's value, its name in any case; null when the reply had none of it.
  const std::string* header(std::string_view name) const;
};

// Bounds every transfer of the real clients keeps.
struct HttpLimits {
  long connectTimeoutMs = 3000;     // to set up the connection
  long totalTimeoutMs = 10000;      // the whole request, connection included
  size_t maxBodyBytes = 64 * 1024;  // a longer reply body is a failure
};

// Whether two header names are one, letters compared without case.
bool sameHeaderName(std::string_view a, std::string_view b);

// Whether the URL names an http or https resource; requests to anything else fail.
bool isHttpUrl(const std::string& url);

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;
  virtual ~HttpClient() = default;
  virtual void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) = 0;
  // Delivers the replies that have arrived; the director calls it once per frame.
  virtual void pump() = 0;
  // The requests sent so far, in order (state dumps and tests): the most recent kRecordsKept;
  // sentDropped() earlier ones were forgotten.
  virtual const std::vector<HttpRequest>& sent() const = 0;
  virtual size_t sentDropped() const { return 0; }
  // Requests sent and neither answered nor dropped yet.
  virtual size_t inFlight() const = 0;
  // Waits, in wall time and at most `limit`, until every request in flight has its reply ready
  // for the next pump (a headless script's `await`); true when none is left waiting. A client
  // whose replies come from elsewhere than the network has nothing to wait for.
  virtual bool awaitReplies(std::chrono::milliseconds limit) {
    (void)limit;
    return inFlight() == 0;
  }
};

// The bookkeeping every client shares on the main thread: the requests waiting for a reply with
// their owners and callbacks, the rule for dropping those whose owner has gone, and delivery.
class HttpRequestBook {
 public:
  struct Waiting {
    HttpRequest request;
    std::weak_ptr<Node> owner;
    HttpClient::Callback callback;
    bool seenRunning = false;  // the owner was in the running scene at send or a later pump
  };

  // Files a request and returns its number (1, 2, ... in order of sending).
  uint64_t add(HttpRequest request, std::weak_ptr<Node> owner, HttpClient::Callback callback);
  // Forgets the requests whose owner has gone or left the running scene; returns their numbers
  // so the client can cancel their transfers.
  std::vector<uint64_t> dropAbandoned();
  // Hands the reply to request n's callback when it is still waiting and its owner may take it;
  // the owner is held alive while the callback runs. The tag is set from the request.
  void deliver(uint64_t n, HttpResponse response);
  size_t size() const { return waiting_.size(); }
  // The numbers of the requests waiting, in order of sending.
  std::vector<uint64_t> waitingNumbers() const;
  bool contains(uint64_t n) const;
  const std::vector<HttpRequest>& sent() const { return sent_; }
  size_t sentDropped() const { return sentDropped_; }

 private:
  std::vector<std::pair<uint64_t, Waiting>> waiting_;
  std::vector<HttpRequest> sent_;
  size_t sentDropped_ = 0;
  uint64_t next_ = 0;
};

}  // namespace pobbly
