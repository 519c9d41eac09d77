/*
 * Ties HTTP replies to frame numbers in both directions: the recorder wraps each callback to log
 * the reply before handing it on, and the replay client holds requests in book_ until pump()
 * reaches the frame of their logged reply.
 */
#include "host/desktop/tools/replay_http.h"

namespace pobbly {

void HttpReplyRecorder::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  // Read before the request is passed on: with two requests already in sent(), this one is number
  // 3.
  const uint64_t number = inner_->sent().size() + 1;
  inner_->send(std::move(request), std::move(owner),
               [this, number, callback = std::move(callback)](const HttpResponse& r) {
                 log_.http.push_back({director_.frameIndex(), number, r.succeeded, r.status, r.body, r.error});
                 if (callback) callback(r);
               });
}

void ReplayHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  book_.add(std::move(request), std::move(owner), std::move(callback));
}

void ReplayHttpClient::pump() {
  book_.dropAbandoned();
  const uint64_t frame = director_.frameIndex();
  // Relies on replies_ being in frame order, as it stops at the first later one: at frame 12,
  // replies of frames 10 and 12 go out and one of 13 waits.
  while (next_ < replies_.size() && replies_[next_].frame <= frame) {
    const ReplayLog::HttpReply& r = replies_[next_++];
    HttpResponse response;
    response.succeeded = r.succeeded;
    response.status = r.status;
    response.body = r.body;
    response.error = r.error;
    book_.deliver(r.request, std::move(response));
  }
}

}  // namespace pobbly
