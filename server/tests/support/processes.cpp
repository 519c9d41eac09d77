/*
 * Forks the servers a test needs, waits until they answer, and talks to them over loopback.
 * RedisServer and RankServer hold a Child, which keeps the pid from fork until the process is
 * reaped; their start() returns once the server answers or has named its port, and throws
 * otherwise. Both keep the TempDir by reference, so the folder must outlive them. A failed HTTP
 * exchange comes back as status 0, and a failed raw or Redis one as whatever text arrived, often
 * none.
 */
#include "server/tests/support/processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace rankd::test {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A file that does not exist reads as "", which RankServer::start() relies on while it polls for
// the ready file.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string rankdBinary() { return RANKD_BINARY; }

// The zeroed address asks for port 0, so the kernel picks a free one; getsockname then reads it
// back in network byte order.
uint16_t freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Overwrites pid_, so an earlier process must have been waited for first or nothing here will reap
// it.
void Child::start(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                  const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Appending keeps the output of earlier runs when a server is restarted on the same files.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(o, 1);
    dup2(e, 2);
    // putenv keeps the pointer instead of copying, which holds here because env stays in the
    // child's memory until execv.
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent; wait() then gives the raw status 127 << 8 = 32512.
    _exit(127);
  }
  pid_ = pid;
}

void Child::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

// Polls at least once, so wait(0) is a plain check. An empty result means either still running or
// no process at all; running() tells them apart. The status is raw: 9 after SIGKILL, 0 after a
// clean exit.
std::optional<int> Child::wait(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the pid may be reused by the system, so signal() must no longer reach it.
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    sleepMs(10);
  }
  return std::nullopt;
}

namespace {

HttpReply replyOf(const http::response<http::string_body>& response) {
  HttpReply reply{static_cast<int>(response.result_int()), response.body(), {}};
  for (const auto& field : response) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = std::string(field.value());
  }
  return reply;
}

}  // namespace

// An empty stream means no connection. io is declared before stream so that it is destroyed after
// it.
struct HttpClient::Impl {
  std::string host;
  uint16_t port;
  asio::io_context io;
  std::optional<beast::tcp_stream> stream;

  bool connect() {
    stream.emplace(io);
    beast::error_code ec;
    stream->socket().connect(tcp::endpoint(asio::ip::make_address(host), port), ec);
    if (ec) stream.reset();
    return !ec;
  }

  HttpReply exchange(const std::string& target, bool& sent) {
    sent = false;
    http::request<http::empty_body> request(http::verb::get, target, 11);
    request.set(http::field::host, host);
    beast::error_code ec;
    stream->expires_after(std::chrono::seconds(10));
    http::write(*stream, request, ec);
    if (ec) return {};
    sent = true;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // 67,108,864 bytes, above Beast's default limit for a response body.
    parser.body_limit(64 * 1024 * 1024);
    http::read(*stream, buffer, parser, ec);
    if (ec) return {};
    auto& response = parser.get();
    // Dropped now so the next get() connects afresh; response belongs to the parser and stays
    // valid.
    if (!response.keep_alive()) stream.reset();
    return replyOf(response);
  }
};

HttpClient::HttpClient(std::string host, uint16_t port) : impl_(new Impl{std::move(host), port, {}, {}}) {}
HttpClient::~HttpClient() { delete impl_; }

HttpReply HttpClient::get(const std::string& target) {
  // Noted before connecting, because only a connection left by an earlier get() earns a second
  // try.
  bool reused = impl_->stream.has_value();
  if (!reused && !impl_->connect()) return {};
  bool sent = false;
  HttpReply reply = impl_->exchange(target, sent);
  if (reply.status == 0) {
    impl_->stream.reset();
    // A kept connection the server closed while idle: send once more on a fresh one.
    if (reused && impl_->connect()) reply = impl_->exchange(target, sent);
    if (reply.status == 0) impl_->stream.reset();
  }
  return reply;
}

// Uses its own Impl, leaving the kept connection untouched. The read alone decides the result, so
// a reply sent before all the bytes were taken still counts.
HttpReply HttpClient::raw(const std::string& bytes) {
  Impl fresh{impl_->host, impl_->port, {}, {}};
  if (!fresh.connect()) return {};
  beast::error_code ec;
  fresh.stream->expires_after(std::chrono::seconds(10));
  asio::write(fresh.stream->socket(), asio::buffer(bytes), ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  http::read(*fresh.stream, buffer, parser, ec);
  if (ec) return {};
  return replyOf(parser.get());
}

HttpReply HttpClient::post(const std::string& target, const std::string& body) {
  return raw("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n" +
             "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// The port is chosen here, once, so url() is valid before start() and stays the same across
// restarts.
RedisServer::RedisServer(const TempDir& dir) : dir_(dir), port_(freePort()) {}

RedisServer::~RedisServer() {
  if (child_.running()) stop();
}

void RedisServer::start() {
  fs::create_directories(dir_.path / "redis");
  // Every write synced before it is answered, so an acknowledged upload survives a restart.
  child_.start({"/usr/bin/redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir",
                (dir_.path / "redis").string(), "--appendonly", "yes", "--appendfsync", "always", "--save", "",
                "--daemonize", "no"},
               dir_.file("redis.out"), dir_.file("redis.err"));
  for (int i = 0; i < 500; ++i) {
    redisContext* c = redisConnect("127.0.0.1", port_);
    if (c && !c->err) {
      auto* reply = static_cast<redisReply*>(redisCommand(c, "PING"));
      // While Redis is still loading its append-only file it answers PING with an error, not a
      // status, so the loop goes on until the data is in.
      bool up = reply && reply->type == REDIS_REPLY_STATUS;
      if (reply) freeReplyObject(reply);
      redisFree(c);
      if (up) return;
    } else if (c) {
      redisFree(c);
    }
    sleepMs(10);
  }
  throw std::runtime_error("redis-server did not start: " + readAll(dir_.file("redis.out")));
}

void RedisServer::stop() {
  child_.signal(SIGTERM);
  if (!child_.wait(20)) throw std::runtime_error("redis-server did not stop");
}

RankServer::RankServer(const TempDir& dir, ServerOptions options) : dir_(dir), options_(std::move(options)) {
  // Numbers the servers of this process, so two in one folder (rankd0, rankd1) keep separate key,
  // ready and log files.
  static int made = 0;
  name_ = "rankd" + std::to_string(made++);
  std::ofstream(dir_.file(name_ + ".key")) << options_.key << "\n";
}

RankServer::~RankServer() {
  if (child_.running()) kill9();
}

void RankServer::start() {
  std::string ready = dir_.file(name_ + ".ready");
  // A ready file left by the previous run would end the wait below before the new process is up.
  fs::remove(ready);
  // The database name does not include name_, so sqlite servers in one folder share their board.
  std::string store = options_.store == "sqlite" ? "sqlite:" + dir_.file("board.db") : options_.store;
  // The same port again after a restart, so clients keep their address.
  std::string listen = "127.0.0.1:" + std::to_string(port_);
  std::vector<std::string> argv{rankdBinary(),
                                "--listen",
                                listen,
                                "--store",
                                store,
                                "--key-file",
                                dir_.file(name_ + ".key"),
                                "--ready-file",
                                ready,
                                "--access-log",
                                dir_.file(name_ + ".access"),
                                "--threads",
                                "4"};
  argv.insert(argv.end(), options_.extra.begin(), options_.extra.end());
  // The launcher goes in front, so its first word must be a path execv can run without a PATH
  // search. Signals go to the launcher's pid, which is the server's only if the launcher execs it.
  argv.insert(argv.begin(), options_.launcher.begin(), options_.launcher.end());
  child_.start(argv, dir_.file(name_ + ".out"), dir_.file(name_ + ".err"));
  for (int i = 0; i < 1000; ++i) {
    std::string address = readAll(ready);
    if (!address.empty()) {
      port_ = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
      return;
    }
    if (auto ended = child_.wait(0)) throw std::runtime_error("pobbly-rankd ended at start: " + errors());
    sleepMs(10);
  }
  throw std::runtime_error("pobbly-rankd did not start: " + errors());
}

void RankServer::kill9() {
  child_.signal(SIGKILL);
  child_.wait(10);
}

// Empty when 15 seconds pass, and the process is then still held.
std::optional<int> RankServer::terminate() {
  child_.signal(SIGTERM);
  return child_.wait(15);
}

std::string RankServer::accessLog() const { return readAll(dir_.file(name_ + ".access")); }
std::string RankServer::errors() const { return readAll(dir_.file(name_ + ".err")); }

std::string redisCommandOn(uint16_t port, const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  // argv points into words, which must not change from here until the command has been sent.
  for (const std::string& w : words) {
    argv.push_back(w.data());
    lengths.push_back(w.size());
  }
  redisContext* c = redisConnect("127.0.0.1", port);
  if (!c || c->err) {
    if (c) redisFree(c);
    return {};
  }
  auto* reply =
      static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  std::string out;
  if (reply) {
    // Nil and array replies carry no str and so give "".
    if (reply->type == REDIS_REPLY_INTEGER)
      out = std::to_string(reply->integer);
    else if (reply->str)
      out.assign(reply->str, reply->len);
    freeReplyObject(reply);
  }
  redisFree(c);
  return out;
}

std::string rawExchange(uint16_t port, const std::string& bytes, double seconds) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test program.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd ready{fd, POLLIN, 0};
      // Short waits let the loop recheck the deadline, so a silent server holds it at most about
      // 50 ms over.
      if (::poll(&ready, 1, 50) <= 0) continue;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

}  // namespace rankd::test
