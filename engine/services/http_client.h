// The asynchronous HTTP client: transfers run off the main thread, and each reply is handed to
// its callback on the main thread at the frame step. A reply whose owner node has gone is
// dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pobbly {

class Node;

struct HttpRequest {
  std::string url;
  std::string tag;  // a label the reply carries back ("GET INFO")
};

struct HttpResponse {
  bool succeeded = false;  // false: no connection, time-out or any transfer failure
  long status = 0;
  std::string body;
  std::string error;
  std::string tag;
};

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;
  virtual ~HttpClient() = default;
  virtual void send(HttpRequest request, std::weak_ptr<Node> owner, Callback callback) = 0;
  // Delivers the replies that have arrived; the director calls it once per frame.
  virtual void pump() = 0;
  // Every request sent so far, in order (state dumps and tests).
  virtual const std::vector<HttpRequest>& sent() const = 0;
};

}  // namespace pobbly
