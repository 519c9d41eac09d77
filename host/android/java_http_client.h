// The HTTP client of the Android host: each request is handed to the Java side
// (net.qerva.pobbly.PobblyHttp: a GET, or a POST of the request's body as
// application/octet-stream when it has one), which runs it on a background thread with
// HttpURLConnection and hands the reply back through PobblyNative.nativeHttpDone; replies wait
// in a queue until the director's pump delivers them on the game's thread, under the owner
// rules of every client.
#pragma once

#include <mutex>
#include <vector>

#include "engine/services/http_client.h"

namespace pobbly {

class JniHostBridge;

class JavaHttpClient : public HttpClient {
 public:
  static constexpr const char* kJavaClass = "net/qerva/pobbly/PobblyHttp";

  explicit JavaHttpClient(JniHostBridge& host) : host_(host) {}
  void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) override;
  void pump() override;
  const std::vector<HttpRequest>& sent() const override { return book_.sent(); }
  size_t inFlight() const override { return book_.size(); }

  // From any thread: request id has finished.
  void finished(uint64_t id, HttpResponse response);

 private:
  JniHostBridge& host_;
  HttpRequestBook book_;  // the game's thread only
  std::mutex mutex_;
  std::vector<std::pair<uint64_t, HttpResponse>> done_;
};

}  // namespace pobbly
