// The HTTP client's test double: it records every request and answers only what the test (or
// its responder) says, at the next pump, under the same owner rules as the real clients. Like
// them, it fails a URL that is not http(s) at the next pump.
#pragma once

#include <functional>
#include <optional>

#include "engine/services/http_client.h"

namespace pobbly {

class RecordingHttpClient : public HttpClient {
 public:
  // Answers a request as it is sent (delivered at the next pump); nullopt leaves it waiting.
  using Responder = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

  static HttpResponse ok(std::string body);
  static HttpResponse failure(std::string error);

  void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) override;
  void pump() override;
  const std::vector<HttpRequest>& sent() const override { return book_.sent(); }
  size_t sentDropped() const override { return book_.sentDropped(); }
  size_t inFlight() const override { return book_.size(); }

  // Answers the index-th request sent (from 0) at the next pump; nothing if it was dropped.
  void reply(size_t index, HttpResponse response);
  // Answers the request sent last.
  void replyToLast(HttpResponse response);
  void setResponder(Responder responder) { responder_ = std::move(responder); }
  // Whether the index-th request still waits for its reply.
  bool waiting(size_t index) const { return book_.contains(index + 1); }

 private:
  HttpRequestBook book_;
  std::vector<std::pair<uint64_t, HttpResponse>> queued_;
  Responder responder_;
};

}  // namespace pobbly
