// The real pobbly-rankd and redis-server, run as child processes on free loopback ports, and a
// small HTTP client that speaks to them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace rankd::test {

// A test's own temporary folder, the same helper as the game's tests use.
using pobbly::TempDir;

// A port that was free a moment ago.
uint16_t freePort();

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();
  // Starts `argv`; its standard output and error go to the files given.
  void start(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
             const std::vector<std::string>& env = {});
  void signal(int sig);
  // Waits up to `seconds` for the process to end; its exit status (as waitpid gives it).
  std::optional<int> wait(double seconds);
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

struct HttpReply {
  int status = 0;  // 0: no answer
  std::string body;
  std::map<std::string, std::string> headers;  // by lowercase name
};

// One keep-alive connection; a request on a connection the server had closed is sent again on
// a fresh one.
class HttpClient {
 public:
  HttpClient(std::string host, uint16_t port);
  ~HttpClient();
  HttpReply get(const std::string& target);
  // Sends these bytes on a fresh connection and reads one reply.
  HttpReply raw(const std::string& bytes);
  // A POST of the body, as the game sends a proof, on a fresh connection.
  HttpReply post(const std::string& target, const std::string& body);

 private:
  struct Impl;
  Impl* impl_;
};

class RedisServer {
 public:
  explicit RedisServer(const TempDir& dir);
  ~RedisServer();
  // Starts (or starts again, on the same port and data) and waits until it answers.
  void start();
  // SIGTERM, and wait for it to end.
  void stop();
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  uint16_t port() const { return port_; }

 private:
  const TempDir& dir_;
  uint16_t port_;
  Child child_;
};

struct ServerOptions {
  std::string store;  // "sqlite" for a file in the folder, or a redis:// URL
  std::vector<std::string> extra;
  std::string key = "test-key";
  std::vector<std::string> launcher;  // a command the server is started through (prlimit ...)
};

class RankServer {
 public:
  RankServer(const TempDir& dir, ServerOptions options);
  ~RankServer();
  void start();
  void kill9();
  // SIGTERM; the exit status.
  std::optional<int> terminate();
  uint16_t port() const { return port_; }
  HttpClient client() const { return HttpClient("127.0.0.1", port_); }
  const std::string& key() const { return options_.key; }
  std::string accessLog() const;
  std::string errors() const;

 private:
  const TempDir& dir_;
  ServerOptions options_;
  std::string name_;
  uint16_t port_ = 0;
  Child child_;
};

// Runs one command (its words split at spaces) on the Redis at `port`: the reply as text (a
// string, status, error or integer), "" for none.
std::string redisCommandOn(uint16_t port, const std::string& command);

// Sends these bytes on a fresh connection and returns everything the server sends back until
// it closes the connection (or `seconds` pass).
std::string rawExchange(uint16_t port, const std::string& bytes, double seconds = 5);

// Paths of the programs under test.
std::string rankdBinary();

}  // namespace rankd::test
