/*
 * Each request goes into a book under an id, and its answer, from the responder or a later reply,
 * waits in a queue until pump hands it to the book.
 */
#include "engine/services/recording_http_client.h"

namespace pobbly {

HttpResponse RecordingHttpClient::ok(std::string body) {
  HttpResponse r;
  r.succeeded = true;
  r.status = 200;
  r.body = std::move(body);
  return r;
}

HttpResponse RecordingHttpClient::failure(std::string error) {
  HttpResponse r;
  r.error = std::move(error);
  return r;
}

void RecordingHttpClient::send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) {
  std::optional<HttpResponse> answer;
  if (!isHttpUrl(request.url))
    answer = failure("the URL is not http:// or https://");
  else if (responder_)
    answer = responder_(request);
  // The answer is worked out first because the responder reads the request, which is moved away
  // here.
  const uint64_t id = book_.add(std::move(request), std::move(owner), std::move(callback));
  if (answer) queued_.emplace_back(id, std::move(*answer));
}

void RecordingHttpClient::pump() {
  book_.dropAbandoned();
  std::vector<std::pair<uint64_t, HttpResponse>> due;
  // Taking the queue whole lets a callback send or reply safely: its answer waits for the next
  // pump.
  due.swap(queued_);
  for (auto& [id, response] : due) book_.deliver(id, std::move(response));
}

void RecordingHttpClient::reply(size_t index, HttpResponse response) {
  queued_.emplace_back(index + 1, std::move(response));
}

void RecordingHttpClient::replyToLast(HttpResponse response) {
  if (!sent().empty()) reply(sent().size() - 1, std::move(response));
}

}  // namespace pobbly
