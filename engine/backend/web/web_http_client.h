// HTTP through the browser's fetch: a GET, or a POST of the request's body as
// application/octet-stream when it has one. Requests go out at once; each reply is queued when the
// browser has it and handed to its callback at the next pump, on the main thread, under the
// same bookkeeping and bounds as the desktop's client (HttpRequestBook, HttpLimits): a reply
// whose owner has gone is dropped, a status outside 200-299, a time-out or a body over the
// bound is a failure, and a URL that is not http(s) fails at the next pump without a fetch.
#pragma once

#include <deque>
#include <utility>

#include "engine/services/http_client.h"

namespace pobbly {

class WebHttpClient : public HttpClient {
 public:
  explicit WebHttpClient(HttpLimits limits = {});
  ~WebHttpClient() override;
  WebHttpClient(const WebHttpClient&) = delete;
  WebHttpClient& operator=(const WebHttpClient&) = delete;

  void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) override;
  void pump() override;
  const std::vector<HttpRequest>& sent() const override { return book_.sent(); }
  size_t inFlight() const override { return book_.size(); }

  // Called from the page when fetch settles (status 0: no reply at all).
  void arrived(uint64_t id, int status, std::string body, std::string error);

 private:
  HttpLimits limits_;
  HttpRequestBook book_;
  std::deque<std::pair<uint64_t, HttpResponse>> ready_;
};

}  // namespace pobbly
