/*
 * Tests URLs and header names, and keeps the book of requests awaiting a reply. add files a
 * request under a rising number, dropAbandoned removes those whose owner has gone, and deliver
 * takes an entry out and runs its callback. The last two share the seenRunning mark, which tells
 * an owner that left the scene from one that has yet to enter it.
 */
#include "engine/services/http_client.h"

#include <algorithm>
#include <cctype>

#include "engine/core/node.h"

namespace pobbly {

bool isHttpUrl(const std::string& url) {
  auto startsWith = [&](const char* prefix) {
    const std::string p(prefix);
    return url.size() > p.size() && std::equal(p.begin(), p.end(), url.begin(), [](char a, char b) {
             return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
           });
  };
  return startsWith("http://") || startsWith("https://");
}

bool sameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const std::string* HttpResponse::header(std::string_view name) const {
  for (const auto& [n, value] : headers)
    if (sameHeaderName(n, name)) return &value;
  return nullptr;
}

uint64_t HttpRequestBook::add(HttpRequest request, std::weak_ptr<Node> owner, HttpClient::Callback callback) {
  if (makeRoomForRecord(sent_, kRecordsKept, sentDropped_)) sent_.push_back(request);
  auto o = owner.lock();
  waiting_.push_back({++next_, {std::move(request), std::move(owner), std::move(callback), o && o->isRunning()}});
  return next_;
}

std::vector<uint64_t> HttpRequestBook::dropAbandoned() {
  std::vector<uint64_t> dropped;
  std::erase_if(waiting_, [&](auto& entry) {
    auto& w = entry.second;
    auto o = w.owner.lock();
    // An owner not yet seen running keeps its request, so a node may send before it enters the
    // scene; once seen running, it loses the request by leaving.
    bool gone = !o || (!o->isRunning() && w.seenRunning);
    if (o && o->isRunning()) w.seenRunning = true;
    if (gone) dropped.push_back(entry.first);
    return gone;
  });
  return dropped;
}

std::vector<uint64_t> HttpRequestBook::waitingNumbers() const {
  std::vector<uint64_t> numbers;
  numbers.reserve(waiting_.size());
  for (const auto& [n, w] : waiting_) numbers.push_back(n);
  return numbers;
}

bool HttpRequestBook::contains(uint64_t n) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [n](const auto& e) { return e.first == n; });
}

void HttpRequestBook::deliver(uint64_t n, HttpResponse response) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [n](const auto& e) { return e.first == n; });
  if (it == waiting_.end()) return;
  // Out of the book before the callback runs: it may send new requests.
  Waiting w = std::move(it->second);
  waiting_.erase(it);
  auto owner = w.owner.lock();
  // Tested again because a callback run earlier in the same pump may have destroyed this owner or
  // taken it out of the scene.
  if (!owner || (!owner->isRunning() && w.seenRunning) || !w.callback) return;
  response.tag = w.request.tag;
  w.callback(response);
}

}  // namespace pobbly
