// HTTP replies in replays. While a run is recorded, every reply handed to a callback is written
// to the replay with the frame that delivered it and the number of its request; a replay hands
// the same replies to the same requests in the same frames, so it plays back to the same state
// without a server.
#pragma once

#include <memory>

#include "engine/core/director.h"
#include "engine/services/http_client.h"
#include "host/desktop/tools/replay.h"

namespace pobbly {

// Passes requests to another client and writes down each reply it delivers.
class HttpReplyRecorder : public HttpClient {
 public:
  HttpReplyRecorder(std::unique_ptr<HttpClient> inner, ReplayLog& log, const Director& director)
      : inner_(std::move(inner)), log_(log), director_(director) {}
  void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) override;
  void pump() override { inner_->pump(); }
  const std::vector<HttpRequest>& sent() const override { return inner_->sent(); }
  size_t inFlight() const override { return inner_->inFlight(); }
  bool awaitReplies(std::chrono::milliseconds limit) override { return inner_->awaitReplies(limit); }

 private:
  std::unique_ptr<HttpClient> inner_;
  ReplayLog& log_;
  const Director& director_;
};

// Answers requests with the replies of a replay, frame for frame; a request the recorded run
// got no reply for gets none.
class ReplayHttpClient : public HttpClient {
 public:
  ReplayHttpClient(std::vector<ReplayLog::HttpReply> replies, const Director& director)
      : replies_(std::move(replies)), director_(director) {}
  void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) override;
  void pump() override;
  const std::vector<HttpRequest>& sent() const override { return book_.sent(); }
  size_t inFlight() const override { return book_.size(); }

 private:
  std::vector<ReplayLog::HttpReply> replies_;
  const Director& director_;
  HttpRequestBook book_;
  size_t next_ = 0;
};

}  // namespace pobbly
