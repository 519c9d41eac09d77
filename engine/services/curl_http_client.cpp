/*
 * Runs HTTP transfers on a worker thread that owns the curl easy handles, while the main thread
 * keeps the request book. send files a request under a number and queues it; run starts it and
 * queues its result under the same number; pump takes the results and delivers them through the
 * book. The queues, active_ and stopping_ cross threads under mutex_, and curl_multi_wakeup cuts
 * the worker's sleep short so that queued work is seen promptly.
 */
#include "engine/services/curl_http_client.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <string>

namespace pobbly {

namespace {

// libcurl's global set-up must come before its other calls; call_once runs it a single time
// however many clients are constructed.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }

}  // namespace

struct CurlHttpClient::Transfer {
  uint64_t id = 0;
  CURL* easy = nullptr;
  std::string body;
  std::string posted;  // a POST's body, alive for the whole transfer
  curl_slist* headers = nullptr;
  size_t maxBody = 0;
  bool overflow = false;

  ~Transfer() {
    // The easy handle goes first because it still refers to the header list.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // A body of exactly maxBody bytes passes. With a bound of 65536, 65000 bytes held and 1000
    // arriving make 66000, so the chunk is refused whole; overflow lets run report the size rather
    // than a bare write error.
    if (t->body.size() + n > t->maxBody) {
      t->overflow = true;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
  }
};

CurlHttpClient::CurlHttpClient(HttpLimits limits) : limits_(limits) {
  initCurlOnce();
  multi_ = curl_multi_init();
  // Started last, since run reads multi_ as soon as it begins.
  worker_ = std::thread([this] { run(); });
}

CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  // run must have ended before the multi handle is cleaned up, since on its way out it still takes
  // the remaining easy handles off it.
  if (worker_.joinable()) worker_.join();
  curl_multi_cleanup(multiOf(multi_));
}

void CurlHttpClient::wake() { curl_multi_wakeup(multiOf(multi_)); }

void CurlHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  // Copied before request is moved into the book. The tag stays out because deliver sets it from
  // the book's entry.
  HttpRequest copy{request.url, {}, request.body};
  const uint64_t id = book_.add(std::move(request), std::move(owner), std::move(callback));
  std::lock_guard lock(mutex_);
  if (!isHttpUrl(copy.url)) {
    HttpResponse r;
    r.error = "the URL is not http:// or https://";
    // Queued like a finished transfer, so the callback runs from a later pump, not inside send.
    finished_.emplace_back(id, std::move(r));
    return;
  }
  toStart_.emplace_back(id, std::move(copy));
  curl_multi_wakeup(multiOf(multi_));
}

void CurlHttpClient::pump() {
  std::vector<uint64_t> dropped = book_.dropAbandoned();
  std::vector<std::pair<uint64_t, HttpResponse>> done;
  {
    std::lock_guard lock(mutex_);
    if (!dropped.empty()) {
      toCancel_.insert(toCancel_.end(), dropped.begin(), dropped.end());
      curl_multi_wakeup(multiOf(multi_));
    }
    done.swap(finished_);
  }
  // Runs with mutex_ released: a callback may call send, which locks the same non-recursive mutex.
  for (auto& [id, response] : done) book_.deliver(id, std::move(response));
}

size_t CurlHttpClient::activeTransfers() const {
  std::lock_guard lock(mutex_);
  return active_ + toStart_.size();
}

size_t CurlHttpClient::readyReplies() const {
  std::lock_guard lock(mutex_);
  return finished_.size();
}

void CurlHttpClient::run() {
  CURLM* multi = multiOf(multi_);
  std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
  for (;;) {
    std::vector<std::pair<uint64_t, HttpRequest>> start;
    std::vector<uint64_t> cancel;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      start.swap(toStart_);
      cancel.swap(toCancel_);
    }
    for (auto& [id, request] : start) {
      auto t = std::make_unique<Transfer>();
      t->id = id;
      t->maxBody = limits_.maxBodyBytes;
      t->easy = curl_easy_init();
      CURL* e = t->easy;
      curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
      if (request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      } else {
        t->posted = std::move(request.body);
        t->headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        // curl keeps this pointer without copying the bytes, so posted must be filled first and
        // stay unchanged while the transfer runs.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->posted.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->posted.size()));
      }
      curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
      curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
      // A declared length over the bound fails before the body is read.
      curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
      curl_easy_setopt(e, CURLOPT_USERAGENT, "pobbly");
      curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
      curl_multi_add_handle(multi, e);
      transfers.emplace(id, std::move(t));
    }

    // After the starts: a request may be cancelled in the same turn as it was sent.
    for (uint64_t id : cancel) {
      auto it = transfers.find(id);
      // Nothing to stop when the transfer has already finished; if its reply is still queued,
      // deliver ignores it, as the number has left the book.
      if (it == transfers.end()) continue;
      curl_multi_remove_handle(multi, it->second->easy);
      transfers.erase(it);
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    std::vector<std::pair<uint64_t, HttpResponse>> done;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      // Copied out before the handle is removed below, which invalidates msg.
      const CURLcode result = msg->data.result;
      HttpResponse r;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      if (t->overflow || result == CURLE_FILESIZE_EXCEEDED) {
        r.error = "the reply body is over " + std::to_string(limits_.maxBodyBytes) + " bytes";
      } else if (result != CURLE_OK) {
        // curl's text of the code names the kind of failure, never the URL or its query.
        r.error = curl_easy_strerror(result);
      } else if (r.status < 200 || r.status > 299) {
        r.error = "HTTP status " + std::to_string(r.status);
      } else {
        r.succeeded = true;
      }
      r.body = std::move(t->body);
      done.emplace_back(t->id, std::move(r));
      // Taken off the multi handle before the erase, whose destructor cleans up the easy handle.
      curl_multi_remove_handle(multi, t->easy);
      transfers.erase(t->id);
    }
    {
      std::lock_guard lock(mutex_);
      for (auto& d : done) finished_.push_back(std::move(d));
      active_ = transfers.size();
    }
    // Sleeps until a socket is ready, curl's next time-out, or a wake-up from send, pump or
    // the destructor.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& [id, t] : transfers) curl_multi_remove_handle(multi, t->easy);
}

}  // namespace pobbly
