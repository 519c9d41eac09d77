/*
 * Runs HTTP requests on one worker thread through libcurl's multi interface and hands the replies
 * back on the thread that pumps. send puts a request in toStart_; run takes it, drives it as a
 * Transfer and puts the outcome in finished_, which pump empties into the callbacks. Cancellations
 * travel the same way through toCancel_. mutex_ guards these queues but is not held while libcurl
 * transfers or a callback runs. Without a usable libcurl the worker stays in failEveryRequest and
 * answers each queued request with the reason.
 */
#include "engine/backend/desktop/curl_http_client.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/backend/desktop/run_time_library.h"

namespace pobbly {

// The libcurl functions the client calls, looked up in the library opened at run time. The
// types are those the header declares.
struct CurlApi {
  // decltype does not evaluate its operand, so naming the functions here makes no link-time
  // reference to libcurl.
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

namespace {

// Opens the library once per process and name and keeps it open (libcurl and its TLS library
// are not made to be unloaded); libcurl's global set-up runs once, on the first worker that
// opens it. Returns null and says why when the library or one of its functions is missing.
const CurlApi* openCurl(const std::string& library, std::string& why) {
  // The lambda runs under openOnce's mutex. A non-empty text makes openOnce drop the table and
  // remember the reason, so a later client with the same library name fails the same way without
  // another try.
  return run_time_library::openOnce<CurlApi>(library, why, [&](void* handle, CurlApi& a) -> std::string {
    using run_time_library::lookUp;
    std::string missing;
    // & rather than && looks every function up; `missing` still keeps a single name, even when
    // several are absent.
    bool all = lookUp(handle, "curl_global_init", a.global_init, missing) &
               lookUp(handle, "curl_multi_init", a.multi_init, missing) &
               lookUp(handle, "curl_multi_cleanup", a.multi_cleanup, missing) &
               lookUp(handle, "curl_multi_wakeup", a.multi_wakeup, missing) &
               lookUp(handle, "curl_multi_add_handle", a.multi_add_handle, missing) &
               lookUp(handle, "curl_multi_remove_handle", a.multi_remove_handle, missing) &
               lookUp(handle, "curl_multi_perform", a.multi_perform, missing) &
               lookUp(handle, "curl_multi_info_read", a.multi_info_read, missing) &
               lookUp(handle, "curl_multi_poll", a.multi_poll, missing) &
               lookUp(handle, "curl_easy_init", a.easy_init, missing) &
               lookUp(handle, "curl_easy_cleanup", a.easy_cleanup, missing) &
               lookUp(handle, "curl_easy_setopt", a.easy_setopt, missing) &
               lookUp(handle, "curl_easy_getinfo", a.easy_getinfo, missing) &
               lookUp(handle, "curl_easy_strerror", a.easy_strerror, missing) &
               lookUp(handle, "curl_slist_append", a.slist_append, missing) &
               lookUp(handle, "curl_slist_free_all", a.slist_free_all, missing);
    if (!all) return library + " has no " + missing;
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return library + " cannot be set up";
    return {};
  });
}

}  // namespace

// One request's state, used on the worker thread. libcurl keeps its address for the callbacks and
// CURLINFO_PRIVATE, so it lives behind a unique_ptr and must not move. Its easy handle has to
// leave the multi handle before it is destroyed.
struct CurlHttpClient::Transfer {
  const CurlApi& curl;
  uint64_t id = 0;
  CURL* easy = nullptr;
  std::string body;
  std::string posted;  // a POST's body, alive for the whole transfer
  curl_slist* headers = nullptr;
  size_t maxBody = 0;
  // Tells write's own refusal apart from other causes of CURLE_WRITE_ERROR.
  bool overflow = false;
  std::vector<std::string> wanted;  // the request's replyHeaders
  std::vector<std::pair<std::string, std::string>> found;

  explicit Transfer(const CurlApi& api) : curl(api) {}
  ~Transfer() {
    // The easy handle goes first, as it still points to the header list.
    if (easy) curl.easy_cleanup(easy);
    if (headers) curl.slist_free_all(headers);
  }

  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // libcurl delivers the body in pieces, so the bound is checked against the sum. With maxBody
    // 10 and 8 bytes held, a piece of 2 fits exactly; a piece of 3 makes 11 and is refused whole,
    // leaving 8.
    if (t->body.size() + n > t->maxBody) {
      t->overflow = true;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
  }

  // One header line of the reply ("Name: value\r\n"); a status line starts a new reply (after
  // an interim 1xx one), whose headers are the ones kept.
  static size_t header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) t->found.clear();
    const size_t colon = line.find(':');
    // The blank line that ends the headers has no colon, nor has a status line such as "HTTP/1.1
    // 200 OK". Returning n counts it as consumed; any other number would abort the transfer.
    if (colon == std::string_view::npos) return n;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // "ETag: abc\r\n" ends up as name "ETag" and value "abc".
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    // The value is kept under the request's spelling of the name, not the server's. A header the
    // reply repeats gives one entry for each time.
    for (const std::string& w : t->wanted)
      if (sameHeaderName(w, name)) t->found.emplace_back(w, std::string(value));
    return n;
  }
};

CurlHttpClient::CurlHttpClient(HttpLimits limits, std::string library)
    : limits_(limits), library_(std::move(library)) {}

CurlHttpClient::~CurlHttpClient() {
  {
    // The lock must be gone before the join, because the worker needs mutex_ to see stopping_.
    // Transfers still running are then dropped without a reply.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wakeLocked();
  }
  if (worker_.joinable()) worker_.join();
}

void CurlHttpClient::wakeLocked() {
  // api_ and multi_ are set together, so a non-null multi_ means api_ is usable. A wake-up sent
  // while the worker is not polling makes its next poll return at once, so it is not lost.
  if (multi_) api_->multi_wakeup(static_cast<CURLM*>(multi_));
  idle_.notify_one();
}

void CurlHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  // Copied before the original is moved into book_. The second field stays empty, as the worker
  // reads only the URL, body and replyHeaders.
  HttpRequest copy{request.url, {}, request.body, request.replyHeaders};
  const uint64_t id = book_.add(std::move(request), std::move(owner), std::move(callback));
  {
    std::lock_guard lock(mutex_);
    if (!isHttpUrl(copy.url)) {
      HttpResponse r;
      r.error = "the URL is not http:// or https://";
      // Queued like any other outcome, so the callback does not run inside send.
      finished_.emplace_back(id, std::move(r));
      replied_.notify_all();
      return;
    }
    toStart_.emplace_back(id, std::move(copy));
    wakeLocked();
  }
  // The worker, and libcurl with it, starts with the first transfer.
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
}

void CurlHttpClient::pump() {
  std::vector<uint64_t> dropped = book_.dropAbandoned();
  std::vector<std::pair<uint64_t, HttpResponse>> done;
  {
    std::lock_guard lock(mutex_);
    cancelLocked(dropped);
    // Swapped out so that delivery happens without the lock: a callback may call send, which locks
    // mutex_ again and would deadlock.
    done.swap(finished_);
  }
  for (auto& [id, response] : done) book_.deliver(id, std::move(response));
}

void CurlHttpClient::cancelLocked(const std::vector<uint64_t>& dropped) {
  // Keeps a pump with nothing to cancel from waking the worker.
  if (dropped.empty()) return;
  toCancel_.insert(toCancel_.end(), dropped.begin(), dropped.end());
  wakeLocked();
}

bool CurlHttpClient::awaitReplies(std::chrono::milliseconds limit) {
  std::vector<uint64_t> dropped = book_.dropAbandoned();
  const std::vector<uint64_t> waiting = book_.waitingNumbers();
  std::unique_lock lock(mutex_);
  cancelLocked(dropped);
  // Waiting for 4 and 5 with only 5 finished gives false; once 4 is there too it gives true. With
  // no request waiting it is true at once. The replies stay in finished_ for the next pump.
  auto allReady = [&] {
    return std::all_of(waiting.begin(), waiting.end(), [&](uint64_t n) {
      return std::any_of(finished_.begin(), finished_.end(), [n](const auto& f) { return f.first == n; });
    });
  };
  return replied_.wait_for(lock, limit, allReady);
}

size_t CurlHttpClient::activeTransfers() const {
  std::lock_guard lock(mutex_);
  // active_ is refreshed once per turn of the worker's loop, so the sum can lag briefly.
  return active_ + toStart_.size();
}

size_t CurlHttpClient::readyReplies() const {
  std::lock_guard lock(mutex_);
  return finished_.size();
}

void CurlHttpClient::failEveryRequest(const std::string& why) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Failing the queue comes before the wait, so requests sent before the library was tried are
    // answered too. A spurious wake-up just finds the queue empty.
    for (auto& [id, request] : toStart_) {
      HttpResponse r;
      r.error = why;
      finished_.emplace_back(id, std::move(r));
    }
    replied_.notify_all();
    toStart_.clear();
    toCancel_.clear();
    if (stopping_) return;
    idle_.wait(lock);
  }
}

void CurlHttpClient::run() {
  std::string why;
  const CurlApi* api = openCurl(library_, why);
  CURLM* multi = api ? api->multi_init() : nullptr;
  // A null multi has two causes: the library could not be used, with the reason in `why`, or
  // multi_init failed, which leaves `why` empty.
  if (!multi) {
    failEveryRequest(api ? "libcurl cannot start a transfer" : why);
    return;
  }
  const CurlApi& curl = *api;
  {
    // From here on send, pump and the destructor wake the worker through libcurl.
    std::lock_guard lock(mutex_);
    api_ = api;
    multi_ = multi;
  }
  std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
  for (;;) {
    std::vector<std::pair<uint64_t, HttpRequest>> start;
    std::vector<uint64_t> cancel;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      // Taking both queues by swap keeps the lock short, so send and pump do not wait for
      // libcurl's work.
      start.swap(toStart_);
      cancel.swap(toCancel_);
    }
    for (auto& [id, request] : start) {
      auto t = std::make_unique<Transfer>(curl);
      t->id = id;
      t->maxBody = limits_.maxBodyBytes;
      t->wanted = std::move(request.replyHeaders);
      t->easy = curl.easy_init();
      CURL* e = t->easy;
      curl.easy_setopt(e, CURLOPT_URL, request.url.c_str());
      if (request.body.empty()) {
        // curl_easy_setopt is variadic: the L suffixes and curl_off_t casts give each argument the
        // width libcurl reads.
        curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
      } else {
        // libcurl copies the URL but neither the POST body nor the header list, so both belong to
        // the Transfer. The move must come before data() is taken.
        t->posted = std::move(request.body);
        t->headers = curl.slist_append(nullptr, "Content-Type: application/octet-stream");
        curl.easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        curl.easy_setopt(e, CURLOPT_POSTFIELDS, t->posted.data());
        // With an explicit size, a body holding zero bytes is sent whole instead of ending at the
        // first one.
        curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->posted.size()));
      }
      curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
      // Keeps libcurl from using signals for its time-outs, which do not suit a process with
      // several threads.
      curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
      curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
      curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
      // A declared length over the bound fails before the body is read.
      curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
      curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
      curl.easy_setopt(e, CURLOPT_WRITEDATA, t.get());
      if (!t->wanted.empty()) {
        curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::header);
        curl.easy_setopt(e, CURLOPT_HEADERDATA, t.get());
      }
      curl.easy_setopt(e, CURLOPT_USERAGENT, "pobbly");
      curl.easy_setopt(e, CURLOPT_PRIVATE, t.get());
      curl.multi_add_handle(multi, e);
      transfers.emplace(id, std::move(t));
    }

    // After the starts: a request may be cancelled in the same turn as it was sent.
    for (uint64_t id : cancel) {
      auto it = transfers.find(id);
      // The transfer may have finished in an earlier turn, before its cancellation arrived.
      if (it == transfers.end()) continue;
      curl.multi_remove_handle(multi, it->second->easy);
      transfers.erase(it);
    }
    int running = 0;
    // Does what it can without blocking. Completion is read from the messages below, so `running`
    // is not used.
    curl.multi_perform(multi, &running);
    int left = 0;
    std::vector<std::pair<uint64_t, HttpResponse>> done;
    while (CURLMsg* msg = curl.multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl.easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      // Copied now, since the message is no longer valid once its handle is removed from the multi
      // handle.
      const CURLcode result = msg->data.result;
      HttpResponse r;
      // Stays 0 when no response arrived, as after a failed connection.
      curl.easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      // Checked before the general case, which would report a body over the bound as a mere write
      // error.
      if (t->overflow || result == CURLE_FILESIZE_EXCEEDED) {
        r.error = "the reply body is over " + std::to_string(limits_.maxBodyBytes) + " bytes";
      } else if (result != CURLE_OK) {
        // curl's text of the code names the kind of failure, never the URL or its query.
        r.error = curl.easy_strerror(result);
      } else if (r.status < 200 || r.status > 299) {
        // Redirects are not followed by default, so a 301 ends here, while a 204 succeeds.
        r.error = "HTTP status " + std::to_string(r.status);
      } else {
        r.succeeded = true;
      }
      // Handed over on failure too: a 404 keeps its error page, an oversized reply the part that
      // fitted.
      r.body = std::move(t->body);
      r.headers = std::move(t->found);
      done.emplace_back(t->id, std::move(r));
      curl.multi_remove_handle(multi, t->easy);
      // Frees t, so it comes after the last use of it.
      transfers.erase(t->id);
    }
    {
      std::lock_guard lock(mutex_);
      for (auto& d : done) finished_.push_back(std::move(d));
      active_ = transfers.size();
      if (!done.empty()) replied_.notify_all();
    }
    // Sleeps until a socket is ready, curl's next time-out, or a wake-up from send, pump or
    // the destructor.
    curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& [id, t] : transfers) curl.multi_remove_handle(multi, t->easy);
  transfers.clear();
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock before the clean-up, so wakeLocked cannot reach a freed handle.
    multi_ = nullptr;
  }
  curl.multi_cleanup(multi);
}

}  // namespace pobbly
