/*
 * Sends HTTP requests through static Java methods and brings the outcomes back through a queue.
 * send books each request under an id and starts it, finished only queues a response, and pump
 * hands the queued ones to the book on its caller's thread.
 */
#include "host/android/java_http_client.h"

#include "engine/backend/android/java_platform.h"
#include "engine/backend/android/jni_host_bridge.h"

namespace pobbly {

void JavaHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  // Copied out first, because request is moved into the book on the way to getting an id.
  const std::string url = request.url;
  const std::string body = request.body;
  const uint64_t id = book_.add(std::move(request), std::move(owner), std::move(callback));
  // A failure here is queued like any reply, so the callback does not run inside send.
  auto fail = [&](const char* why) {
    HttpResponse r;
    r.error = why;
    finished(id, std::move(r));
  };
  if (!isHttpUrl(url)) return fail("the URL is not http:// or https://");
  const auto javaId = static_cast<int32_t>(id);
  // The body alone picks the method: an empty one goes out through get.
  if (body.empty()) {
    auto get = host_.findStatic(kJavaClass, "get", "(ILjava/lang/String;)V");
    if (!get) return fail("the host has no HTTP client");
    host_.call(*get, nullptr, {javaId, host_.newString(url)});
    return;
  }
  auto post = host_.findStatic(kJavaClass, "post", "(ILjava/lang/String;[B)V");
  if (!post) return fail("the host has no HTTP client");
  HostValue bytes = android::newByteArray(host_, body);
  if (std::holds_alternative<std::monostate>(bytes)) return fail("the request's body could not be handed over");
  host_.call(*post, nullptr, {javaId, host_.newString(url), bytes});
}

void JavaHttpClient::pump() {
  std::vector<uint64_t> dropped = book_.dropAbandoned();
  if (!dropped.empty()) {
    if (auto cancel = host_.findStatic(kJavaClass, "cancel", "(I)V"))
      for (uint64_t id : dropped) host_.call(*cancel, nullptr, {static_cast<int32_t>(id)});
  }
  std::vector<std::pair<uint64_t, HttpResponse>> done;
  {
    // The lock covers only the swap. A callback may send again, and a failure there calls
    // finished, which would deadlock on a mutex still held here.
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
