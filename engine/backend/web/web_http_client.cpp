#include "engine/backend/web/web_http_client.h"

#include <emscripten.h>

namespace {

// The page runs one world, so the fetch replies find its client here; a reply that settles
// after the client has gone finds none and is dropped.
pobbly::WebHttpClient* gClient = nullptr;

// Fetches url: a GET, or with a body (post, postSize bytes; null for none) a POST of it as
// application/octet-stream, the bytes copied before this returns. At most timeoutMs for the
// whole request, and a reply body longer than maxBytes is reported as a failure. The outcome
// comes back through pobbly_http_arrived.
// clang-format off
EM_JS(void, pobbly_fetch, (double id, const char* url, const char* post, double postSize, double timeoutMs,
                           double maxBytes), {
  const target = UTF8ToString(url);
  const toHeap = (text) => {
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
  };
  const deliver = (status, body, error) => {
    const b = toHeap(body), e = toHeap(error);
    _pobbly_http_arrived(id, status, b, e);
    _free(b);
    _free(e);
  };
  const abort = new AbortController();
  const init = {credentials: "same-origin", signal: abort.signal};
  if (post) {
    init.method = "POST";
    init.headers = {"Content-Type": "application/octet-stream"};
    init.body = HEAPU8.slice(post, post + postSize);
  }
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  fetch(target, init)
    .then((r) => r.arrayBuffer().then((buf) => {
      clearTimeout(timer);
      if (buf.byteLength > maxBytes) return deliver(r.status, "", "the reply is longer than " + maxBytes + " bytes");
      deliver(r.status, new TextDecoder().decode(buf), "");
    }))
    .catch((err) => {
      clearTimeout(timer);
      deliver(0, "", abort.signal.aborted ? "timed out" : "no connection");
    });
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pobbly_http_arrived(double id, int status, const char* body, const char* error) {
  if (gClient) gClient->arrived(static_cast<uint64_t>(id), status, body ? body : "", error ? error : "");
}

namespace pobbly {

namespace {

// "GET /path" of a URL: the method and the path, without the address or the query.
std::string describe(const std::string& url, bool post) {
  std::string path = url;
  if (size_t scheme = path.find("://"); scheme != std::string::npos) {
    size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  if (size_t query = path.find_first_of("?#"); query != std::string::npos) path.resize(query);
  return std::string(post ? "POST " : "GET ") + path;
}

}  // namespace

WebHttpClient::WebHttpClient(FailureObserver failures, HttpLimits limits)
    : failures_(std::move(failures)), limits_(limits) {
  gClient = this;
}

WebHttpClient::~WebHttpClient() {
  if (gClient == this) gClient = nullptr;
}

void WebHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  const std::string url = request.url;
  const std::string body = request.body;
  const uint64_t id = book_.add(std::move(request), std::move(owner), std::move(callback));
  if (!isHttpUrl(url)) {
    HttpResponse r;
    r.error = "not an http(s) address";
    if (failures_) failures_(describe(url, !body.empty()), 0, "", "not an http(s) address");
    ready_.emplace_back(id, std::move(r));
    return;
  }
  what_[id] = describe(url, !body.empty());
  pobbly_fetch(static_cast<double>(id), url.c_str(), body.empty() ? nullptr : body.data(),
               static_cast<double>(body.size()), static_cast<double>(limits_.totalTimeoutMs),
               static_cast<double>(limits_.maxBodyBytes));
}

void WebHttpClient::arrived(uint64_t id, int status, std::string body, std::string error) {
  std::string what;
  if (auto it = what_.find(id); it != what_.end()) {
    what = std::move(it->second);
    what_.erase(it);
  }
  if (failures_ && (status < 200 || status > 299 || !error.empty())) failures_(what, status, body, error);
  if (!book_.contains(id)) return;
  HttpResponse r;
  r.status = status;
  r.succeeded = error.empty() && status >= 200 && status <= 299;
  if (error.empty() && !r.succeeded) error = "HTTP status " + std::to_string(status);
  r.body = std::move(body);
  r.error = std::move(error);
  ready_.emplace_back(id, std::move(r));
}

void WebHttpClient::pump() {
  // Abandoned requests are forgotten; their fetches run out and find nothing waiting.
  book_.dropAbandoned();
  // Replies that arrive while these callbacks run wait for the next pump.
  std::deque<std::pair<uint64_t, HttpResponse>> now;
  now.swap(ready_);
  for (auto& [id, response] : now) book_.deliver(id, std::move(response));
}

}  // namespace pobbly
