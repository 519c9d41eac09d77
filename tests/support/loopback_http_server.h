// A tiny HTTP/1.1 server on 127.0.0.1 for client tests: a port of its own (bound to port 0),
// one thread, one request per connection. Its handler decides each reply from the request's
// target; a reply can also be held back for good, to test time-outs and cancelling.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pobbly::test {

class LoopbackHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool chunked = false;  // no Content-Length: the body comes in chunks
    bool hold = false;     // never answer; the connection stays open until the client leaves
    std::string headers{};  // more header lines, each ending in "\r\n"
  };
  using Handler = std::function<Reply(const std::string& target)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_);
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request targets ("/path?query") received so far.
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  // Held connections that the client has closed.
  int heldClosedByClient() const { return heldClosed_; }

 private:
  void serve() {
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (int fd : held_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char c;
        if (::recv(fds[i].fd, &c, 1, MSG_DONTWAIT) <= 0) {
          ::close(fds[i].fd);
          std::erase(held_, fds[i].fd);
          ++heldClosed_;
        }
      }
      if (fds[0].revents & POLLIN) answer(::accept(listen_, nullptr, nullptr));
    }
  }

  void answer(int fd) {
    if (fd < 0) return;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    // "GET /target HTTP/1.1"
    size_t sp = request.find(' '), sp2 = request.find(' ', sp + 1);
    std::string target = sp == std::string::npos ? "" : request.substr(sp + 1, sp2 - sp - 1);
    {
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    Reply r = handler_(target);
    if (r.hold) {
      held_.push_back(fd);
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n" + r.headers;
    if (r.chunked) {
      out += "Transfer-Encoding: chunked\r\n\r\n";
      for (size_t at = 0; at < r.body.size(); at += 4096) {
        std::string part = r.body.substr(at, 4096);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
      }
      out += "0\r\n\r\n";
    } else {
      out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n" + r.body;
    }
    for (size_t at = 0; at < out.size();) {
      ssize_t n = ::send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::close(fd);
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<int> held_;  // server thread only
  std::atomic<int> heldClosed_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
};

}  // namespace pobbly::test
