// The desktop's HTTP client on libcurl's multi interface. One worker thread runs every transfer
// (name resolution included), so nothing blocks the game's thread; finished transfers wait in a
// queue until the director's pump hands them to their callbacks on the main thread. libcurl (and
// the TLS, Kerberos, LDAP and other libraries it brings) is not linked into the program: the
// worker starts with the first transfer and opens it then, so a program that has sent nothing
// yet has loaded none of it (the start of the game sends nothing). If it cannot be opened, every
// request fails with the reason.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/http_client.h"

namespace pobbly {

struct CurlApi;  // the libcurl functions, looked up at run time

class CurlHttpClient : public HttpClient {
 public:
  // libcurl's library name, opened at run time.
  static constexpr const char* kLibrary = "libcurl.so.4";

  // `library` names the libcurl to open (tests: one that is not there).
  explicit CurlHttpClient(HttpLimits limits = {}, std::string library = kLibrary);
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
  // Cancels the abandoned requests first, as the pump would, then waits for the rest.
  bool awaitReplies(std::chrono::milliseconds limit) override;
  // Transfers the worker is running now (tests: a cancelled request's transfer goes).
  size_t activeTransfers() const;
  // Finished transfers waiting for the next pump.
  size_t readyReplies() const;

 private:
  struct Transfer;
  void run();
  // Fails every request while libcurl cannot be had, until the client goes.
  void failEveryRequest(const std::string& why);
  // Wakes the worker, in its poll or (without libcurl) its wait; mutex_ held.
  void wakeLocked();
  // Queues the cancellation of the requests whose owner has gone; mutex_ held.
  void cancelLocked(const std::vector<uint64_t>& dropped);

  HttpLimits limits_;
  std::string library_;
  HttpRequestBook book_;  // main thread only

  // Shared with the worker, under mutex_.
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, HttpRequest>> toStart_;
  std::vector<uint64_t> toCancel_;
  std::vector<std::pair<uint64_t, HttpResponse>> finished_;
  size_t active_ = 0;
  bool stopping_ = false;
  std::condition_variable idle_;  // the worker's wait when libcurl cannot be had
  std::condition_variable replied_;  // finished_ grew
  const CurlApi* api_ = nullptr;      // set by the worker once libcurl is open
  void* multi_ = nullptr;         // CURLM*, the worker's (and curl_multi_wakeup's from any thread)

  std::thread worker_;
};

}  // namespace pobbly
