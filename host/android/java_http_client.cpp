#include "host/android/java_http_client.h"

#include "engine/services/host_bridge.h"

namespace pobbly {

void JavaHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  const std::string url = request.url;
  const bool post = !request.body.empty();
  const uint64_t id = book_.add(std::move(request), std::move(owner), std::move(callback));
  auto fail = [&](const char* why) {
    HttpResponse r;
    r.error = why;
    finished(id, std::move(r));
  };
  if (!isHttpUrl(url)) return fail("the URL is not http:// or https://");
  // The Java side's client sends GETs only; a POST fails like any unreachable request.
  if (post) return fail("this client sends no POST");
  auto get = host_.findStatic(kJavaClass, "get", "(ILjava/lang/String;)V");
  if (!get) return fail("the host has no HTTP client");
  host_.call(*get, nullptr, {static_cast<int32_t>(id), host_.newString(url)});
}

void JavaHttpClient::pump() {
  std::vector<uint64_t> dropped = book_.dropAbandoned();
  if (!dropped.empty()) {
    if (auto cancel = host_.findStatic(kJavaClass, "cancel", "(I)V"))
      for (uint64_t id : dropped) host_.call(*cancel, nullptr, {static_cast<int32_t>(id)});
  }
  std::vector<std::pair<uint64_t, HttpResponse>> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(done_);
  }
  for (auto& [id, response] : done) book_.deliver(id, std::move(response));
}

void JavaHttpClient::finished(uint64_t id, HttpResponse response) {
  std::lock_guard lock(mutex_);
  done_.emplace_back(id, std::move(response));
}

}  // namespace pobbly
