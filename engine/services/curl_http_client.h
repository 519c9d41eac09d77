// The desktop's HTTP client on libcurl's multi interface. One worker thread runs every transfer
// (name resolution included), so nothing blocks the game's thread; finished transfers wait in a
// queue until the director's pump hands them to their callbacks on the main thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/services/http_client.h"

namespace pobbly {

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpLimits limits = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // GET of request.url. A URL that is not http(s) fails at the next pump without a transfer.
  void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) override;
  // Cancels the transfers of abandoned requests, then delivers the finished ones.
  void pump() override;
  const std::vector<HttpRequest>& sent() const override { return book_.sent(); }
  size_t sentDropped() const override { return book_.sentDropped(); }
  size_t inFlight() const override { return book_.size(); }
  // Transfers the worker is running now (tests: a cancelled request's transfer goes).
  size_t activeTransfers() const;
  // Finished transfers waiting for the next pump.
  size_t readyReplies() const;

 private:
  struct Transfer;
  void run();
  void wake();

  HttpLimits limits_;
  HttpRequestBook book_;  // main thread only

  // Shared with the worker, under mutex_.
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, HttpRequest>> toStart_;
  std::vector<uint64_t> toCancel_;
  std::vector<std::pair<uint64_t, HttpResponse>> finished_;
  size_t active_ = 0;
  bool stopping_ = false;

  void* multi_ = nullptr;  // CURLM*, used by the worker (and curl_multi_wakeup from any thread)
  std::thread worker_;
};

}  // namespace pobbly
