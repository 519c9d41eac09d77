// HTTP through the browser's fetch: a GET, or a POST of the request's body as
// application/octet-stream when it has one. Requests go out at once; each reply is queued when the
// browser has it and handed to its callback at the next pump, on the main thread, under the
// same bookkeeping and bounds as the desktop's client (HttpRequestBook, HttpLimits): a reply
// whose owner has gone is dropped, a status outside 200-299, a time-out or a body over the
// bound is a failure, and a URL that is not http(s) fails at the next pump without a fetch.
// Every failed request is handed to the failure observer with "GET /path" or "POST /path"
// (never the query, which carries the device id and the signature), its status (0: no reply at
// all), its body and the error.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/services/http_client.h"

namespace pobbly {

class WebHttpClient : public HttpClient {
 public:
  using FailureObserver =
      std::function<void(const std::string& what, int status, const std::string& body, const std::string& error)>;
  explicit WebHttpClient(FailureObserver failures = {}, HttpLimits limits = {});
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
  FailureObserver failures_;
  HttpLimits limits_;
  HttpRequestBook book_;
  std::unordered_map<uint64_t, std::string> what_;  // "GET /path" of each request in flight
  std::deque<std::pair<uint64_t, HttpResponse>> ready_;
};

}  // namespace pobbly
