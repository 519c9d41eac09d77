// The server under operators' mistakes and hostile load: a store that loses its scripts, its
// data or its file, a log nobody reads, descriptors running out, one client holding every
// connection, a stop with proofs queued, requests in shapes the game never sends, and clients
// spreading over several servers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/proof/game_proof.h"
#include "server/src/client_address.h"
#include "server/tests/board_fixture.h"

namespace rankd::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kNoLimits{"--rate-device", "0", "--rate-address", "0"};

// The value of one sample in /metrics, or -1 when it is absent.
double metric(HttpClient& client, const std::string& sample) {
  std::string text = client.get("/metrics").body;
  auto at = text.find("\n" + sample + " ");
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + sample.size() + 2));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A connection from `source` (a loopback address) that sends nothing; -1 when it could not be made.
int idleConnection(uint16_t port, const char* source = "127.0.0.1") {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The status of one GET sent from `source`, read to the end of the reply; 0 for none.
int statusFrom(uint16_t port, const char* source, const std::string& target) {
  int fd = idleConnection(port, source);
  if (fd < 0) return 0;
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char head[16] = {};
  ssize_t n = ::recv(fd, head, sizeof head - 1, MSG_WAITALL);
  ::close(fd);
  return n >= 12 ? std::atoi(head + 9) : 0;
}

class Sockets {
 public:
  ~Sockets() {
    for (int fd : fds_) ::close(fd);
  }
  void add(int fd) { fds_.push_back(fd); }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

TEST(RedisStore, ScriptFlushIsRecoveredByLoadingTheScriptsAgain) {
  TempDir dir;
  RedisServer redis(dir);
  redis.start();
  RankServer a(dir, {redis.url(), kNoLimits}), b(dir, {redis.url(), kNoLimits});
  a.start();
  b.start();
  HttpClient ca = a.client(), cb = b.client();
  ASSERT_EQ(ca.get(uploadTarget(a.key(), deviceId(1), 10, "Jim", now())).status, 200);
  ASSERT_EQ(cb.get(queryTarget(b.key(), deviceId(1), now())).status, 200);
  ASSERT_EQ(redisCommandOn(redis.port(), "SCRIPT FLUSH"), "OK");
  // Every script on both servers' kept connections is gone; each is loaded again when used.
  EXPECT_EQ(ca.get(uploadTarget(a.key(), deviceId(2), 20, "Bob", now())).status, 200);
  EXPECT_EQ(cb.get(uploadTarget(b.key(), deviceId(3), 30, "Ann", now())).status, 200);
  HttpReply rank = cb.get(queryTarget(b.key(), deviceId(1), now() - 5));
  EXPECT_EQ(rank.status, 200) << rank.body;
  EXPECT_NE(rank.body.find("\"myrank\":3"), std::string::npos) << rank.body;
  EXPECT_EQ(ca.get("/api/top?q=bo").status, 200);
  EXPECT_EQ(ca.get("/healthz").body, "ok\n");
  EXPECT_EQ(metric(ca, "pobbly_store_errors_total"), 0);
}

TEST(RedisStore, ARestartWithAnEmptyDatasetIsNoticedAndReported) {
  TempDir dir;
  RedisServer redis(dir);
  redis.start();
  RankServer a(dir, {redis.url(), kNoLimits}), b(dir, {redis.url(), kNoLimits});
  a.start();
  b.start();
  HttpClient ca = a.client(), cb = b.client();
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(ca.get(uploadTarget(a.key(), deviceId(i), 10 + i, "p" + std::to_string(i), now())).status, 200);
  ASSERT_EQ(cb.get("/healthz").body, "ok\n");
  const std::string taken = uploadTarget(a.key(), deviceId(9), 99, "Taken", now() - 3);
  ASSERT_EQ(ca.get(taken).status, 200);

  // Restarted with its data intact: nothing to report, and the kept connections, dead since
  // the restart, are not used.
  redis.stop();
  redis.start();
  EXPECT_EQ(ca.get(queryTarget(a.key(), deviceId(1), now())).status, 200) << "the first request after a restart";
  EXPECT_EQ(ca.get("/healthz").body, "ok\n");
  EXPECT_EQ(metric(ca, "pobbly_store_errors_total"), 0);

  // Restarted empty: both servers say so, on standard error, in /metrics and in /healthz.
  redis.stop();
  fs::remove_all(dir.path / "redis");
  redis.start();
  EXPECT_EQ(ca.get(queryTarget(a.key(), deviceId(1), now() - 1)).status, 200);
  HttpReply health = ca.get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body.rfind("degraded: Redis lost its data", 0), 0u) << health.body;
  EXPECT_EQ(cb.get("/healthz").body.rfind("degraded:", 0), 0u) << "the other server notices too";
  EXPECT_EQ(metric(ca, "pobbly_store_data_lost_total"), 1);
  EXPECT_EQ(metric(cb, "pobbly_store_data_lost_total"), 1);
  EXPECT_EQ(occurrences(a.errors(), "lost its data"), 1u) << a.errors();
  EXPECT_EQ(occurrences(b.errors(), "lost its data"), 1u) << b.errors();
  EXPECT_EQ(metric(ca, "pobbly_store_errors_total"), 0) << "no request failed on a dead connection";
  // The seen-set went with the data: an upload taken before is still refused, at either server;
  // one stamped after the loss is taken.
  EXPECT_EQ(ca.get(taken).status, 409);
  EXPECT_EQ(cb.get(taken).status, 409);
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(cb.get(uploadTarget(b.key(), deviceId(10), 5, "New", now() + 1)).status, 200);
}

TEST(SqliteStore, AStoreFileDeletedOrReplacedStopsAcknowledging) {
  for (const bool replaced : {false, true}) {
    TempDir dir;
    RankServer server(dir, {"sqlite", kNoLimits});
    server.start();
    HttpClient client = server.client();
    ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(1), 10, "Jim", now())).status, 200);
    const fs::path file = dir.path / "board.db";
    if (replaced) {
      std::ofstream(dir.file("other.db")) << "";
      fs::rename(dir.file("other.db"), file);
    } else {
      fs::remove(file);
    }
    for (int i = 2; i < 5; ++i) {
      HttpReply reply = client.get(uploadTarget(server.key(), deviceId(i), 10, "Bob", now()));
      EXPECT_EQ(reply.status, 503) << (replaced ? "replaced: " : "deleted: ") << reply.body;
    }
    EXPECT_EQ(client.get("/healthz").status, 503);
    EXPECT_EQ(occurrences(server.errors(), "is no longer the file"), 1u) << server.errors();
  }
}

TEST(Operation, ALogReaderThatStopsReadingHoldsUpNoRequest) {
  TempDir dir;
  const std::string fifo = dir.file("log.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader that never reads: the pipe fills after a few dozen long lines.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::vector<std::string> flags = kNoLimits;
  flags.insert(flags.end(), {"--access-log", fifo});
  RankServer server(dir, {"sqlite", flags});
  server.start();
  HttpClient client = server.client();
  // Each line names its 7 KiB path: 400 of them are over the pipe's buffer and the queue's bound.
  const std::string path = "/" + std::string(7000, 'x');
  for (int i = 0; i < 400; ++i) ASSERT_EQ(client.get(path).status, 404) << "request " << i;
  EXPECT_EQ(client.get(queryTarget(server.key(), deviceId(1), now())).status, 200);
  EXPECT_EQ(client.get("/healthz").status, 200);
  EXPECT_GT(metric(client, "pobbly_access_log_dropped_total"), 0);
  std::optional<int> stopped = server.terminate();
  EXPECT_TRUE(stopped.has_value()) << "a stop does not wait for the reader";
  ::close(reader);
}

// Under a low descriptor limit the connections stay within it, the longest idle making room for
// new ones, so that accept() does not fail; when it does fail for want of descriptors (taken
// elsewhere) the server counts it, sheds idle connections and waits a moment rather than
// spinning, which this build's sanitizer, needing a descriptor for its own checks, cannot show.
TEST(Operation, OutOfDescriptorsTheServerShedsIdleConnectionsAndStillAnswers) {
  TempDir dir;
  RankServer server(dir, {"sqlite", kNoLimits, "test-key", {"/usr/bin/prlimit", "--nofile=128:128"}});
  server.start();
  Sockets idle;
  for (int i = 0; i < 200; ++i)
    if (int fd = idleConnection(server.port()); fd >= 0) idle.add(fd);
  ASSERT_GE(idle.size(), 150u);
  HttpClient client = server.client();
  EXPECT_EQ(client.get("/healthz").status, 200);
  EXPECT_EQ(client.get(queryTarget(server.key(), deviceId(1), now())).status, 200);
  EXPECT_GT(metric(client, "pobbly_connections_shed_total"), 0);
  EXPECT_NE(server.errors().find("the descriptor limit is 128"), std::string::npos) << server.errors();
}

TEST(Operation, OneAddressCannotTakeEveryConnectionAndTheAdminAddressKeepsRoom) {
  TempDir dir;
  const uint16_t admin = freePort();
  std::vector<std::string> flags = kNoLimits;
  flags.insert(flags.end(), {"--max-connections", "30", "--max-connections-per-address", "20", "--admin-listen",
                             "127.0.0.1:" + std::to_string(admin)});
  RankServer server(dir, {"sqlite", flags});
  server.start();
  HttpClient metrics("127.0.0.1", admin);
  // Until the server has taken them all (the admin connection is counted too).
  auto opened = [&](double n) {
    for (int i = 0; i < 500 && metric(metrics, "pobbly_open_connections") != n + 1; ++i)
      std::this_thread::sleep_for(10ms);
    return metric(metrics, "pobbly_open_connections") == n + 1;
  };
  Sockets held;
  for (int i = 0; i < 20; ++i) {
    int fd = idleConnection(server.port(), "127.0.0.1");
    ASSERT_GE(fd, 0);
    held.add(fd);
  }
  ASSERT_TRUE(opened(20));
  EXPECT_EQ(statusFrom(server.port(), "127.0.0.1", "/healthz"), 503) << "past the address's share";
  EXPECT_EQ(statusFrom(server.port(), "127.0.0.2", "/healthz"), 200) << "another address still gets in";
  ASSERT_TRUE(opened(20)) << "the other address's connection closed";
  // At the bound the connections that waited longest for a request make room.
  for (int i = 0; i < 10; ++i) held.add(idleConnection(server.port(), "127.0.0.3"));
  ASSERT_TRUE(opened(30));
  EXPECT_EQ(statusFrom(server.port(), "127.0.0.4", "/healthz"), 200) << "every connection taken, the oldest idle shed";
  // The admin address answers health and metrics, and nothing else.
  EXPECT_EQ(statusFrom(admin, "127.0.0.1", "/healthz"), 200);
  EXPECT_EQ(statusFrom(admin, "127.0.0.1", "/metrics"), 200);
  EXPECT_EQ(statusFrom(admin, "127.0.0.1", "/api/top"), 404);
  EXPECT_GE(metric(metrics, "pobbly_connections_refused_total{bound=\"address\"}"), 1);
  EXPECT_GE(metric(metrics, "pobbly_connections_shed_total"), 1);
}

TEST(Operation, RateLimitsCountAnIpv6ClientByIts64) {
  struct Case {
    const char* address;
    const char* key;
  };
  const Case cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"::ffff:203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
  };
  for (const Case& c : cases) EXPECT_EQ(clientKey(c.address), c.key) << c.address;
}

TEST(Operation, SigtermWithAProofBacklogAnswersTheQueued503AndStopsInTime) {
  TempDir dir;
  RankServer server(dir, {"sqlite", {"--rate-device", "0", "--rate-address", "0", "--proof-workers", "1"}});
  server.start();
  // A bot's game recorded now, so that each copy is played again in full.
  Child recorder;
  const std::string imei = deviceId(1);
  recorder.start({RECORD_PROOF_BINARY, "7", dir.file("game.proof"), std::to_string(now() - 100), imei},
                 dir.file("rec.out"), dir.file("rec.err"));
  ASSERT_TRUE(recorder.wait(60).has_value());
  std::ifstream in(dir.file("game.proof"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(bytes.empty());
  std::vector<std::thread> posts;
  std::vector<std::string> answers(30);
  for (size_t i = 0; i < answers.size(); ++i)
    posts.emplace_back([&, i] {
      answers[i] = rawExchange(server.port(),
                               "POST " + proofTarget(server.key(), imei, now() - static_cast<int64_t>(i), bytes) +
                                   " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                                   std::to_string(bytes.size()) + "\r\n\r\n" + bytes,
                               30);
    });
  // Stop once every post has been read and several still wait for the one worker: the server
  // then answers those 503 rather than playing them.
  HttpClient client = server.client();
  // Every proof given a verdict or refused so far, whatever became of it.
  auto answered = [&] {
    std::istringstream text(client.get("/metrics").body);
    double n = 0;
    for (std::string l; std::getline(text, l);)
      if (l.rfind("pobbly_proofs_total{", 0) == 0) n += std::stod(l.substr(l.rfind(' ') + 1));
    return n;
  };
  double waiting = 0;
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(5ms)) {
    waiting = metric(client, "pobbly_proofs_waiting");
    if (waiting >= 3 && waiting + answered() >= static_cast<double>(answers.size())) break;
  }
  std::optional<int> stopped = server.terminate();
  for (auto& t : posts) t.join();
  ASSERT_GE(waiting, 3) << "the posts were never all read while proofs still waited";
  ASSERT_TRUE(stopped.has_value()) << "the server did not stop within 15 s";
  size_t refused = 0;
  for (const std::string& answer : answers) {
    ASSERT_FALSE(answer.empty()) << "a post got no answer";
    const bool played = answer.rfind("HTTP/1.1 200", 0) == 0;
    const bool busy = answer.rfind("HTTP/1.1 503", 0) == 0;
    EXPECT_TRUE(played || busy) << answer;
    if (busy) {
      ++refused;
      EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
      EXPECT_NE(answer.find("\"busy\""), std::string::npos) << answer;
    }
  }
  EXPECT_GT(refused, 0u) << "the backlog was answered 503: " << answers[0] << "\n" << answers.back();
}

TEST(Operation, ASettingsCountOverTheBoundIsTooLarge) {
  TempDir dir;
  RankServer server(dir, {"sqlite", kNoLimits});
  server.start();
  HttpClient client = server.client();
  pobbly::GameProof proof;
  proof.device = deviceId(1);
  proof.frames = 60;
  for (int i = 0; i < 261; ++i) proof.settings["key" + std::to_string(i)] = i;
  const std::string bytes = pobbly::encodeProof(proof);
  HttpReply reply = client.post(proofTarget(server.key(), deviceId(1), now(), bytes), bytes);
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_NE(reply.body.find("settings count is 261"), std::string::npos) << reply.body;
  EXPECT_EQ(metric(client, "pobbly_proofs_total{result=\"too_large\"}"), 1);
  EXPECT_EQ(metric(client, "pobbly_proofs_total{result=\"malformed\"}"), 0);
}

// Every GET route answers HEAD with the GET's headers and no body; an HTTP/1.0 client that asks
// for keep-alive keeps its connection.
TEST(Operation, HeadForEveryGetRouteAndHttp10KeepAlive) {
  TempDir dir;
  fs::create_directories(dir.path / "web");
  std::ofstream(dir.path / "web" / "index.html") << "<p>game</p>";
  std::vector<std::string> flags = kNoLimits;
  flags.insert(flags.end(), {"--web", (dir.path / "web").string()});
  RankServer server(dir, {"sqlite", flags});
  server.start();
  HttpClient client = server.client();
  const std::string query = queryTarget(server.key(), deviceId(1), now());
  const std::string otherQuery = queryTarget(server.key(), deviceId(1), now() - 5);
  const std::pair<std::string, std::string> routes[] = {
      {"/", "/"},         {"/board.js", "/board.js"}, {"/api/top", "/api/top"}, {"/healthz", "/healthz"},
      {"/metrics", "/metrics"}, {"/play/", "/play/"}, {query, otherQuery}};
  for (const auto& [target, headTarget] : routes) {
    std::string got = rawExchange(server.port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string head =
        rawExchange(server.port(), "HEAD " + headTarget + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << target << "\n" << head;
    auto end = head.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << target;
    EXPECT_EQ(end + 4, head.size()) << target << ": a HEAD answer has no body";
    auto length = [](const std::string& reply) {
      auto at = reply.find("Content-Length: ");
      return at == std::string::npos ? std::string("none") : reply.substr(at + 16, reply.find("\r\n", at) - at - 16);
    };
    if (target != "/metrics") EXPECT_EQ(length(head), length(got)) << target;
    EXPECT_NE(length(head), "none") << target;
  }
  EXPECT_EQ(rawExchange(server.port(), "POST /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n").substr(0, 12),
            "HTTP/1.1 405");

  const std::string keep = "GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
  std::string both = rawExchange(server.port(), keep + keep + "GET /healthz HTTP/1.0\r\n\r\n");
  EXPECT_EQ(occurrences(both, "HTTP/1.0 200 OK"), 3u) << both;
  EXPECT_EQ(occurrences(both, "Connection: keep-alive"), 2u) << both;
  // Without the header the HTTP/1.0 connection closes after its answer (rawExchange returned
  // when it did, not after its time-out).
  EXPECT_EQ(occurrences(both, "ok\n"), 3u) << both;
}

// Several servers on one Redis count one client's requests, searches and replays together: a
// client that spreads over them gets no more than it would from one.
TEST(RedisStore, AClientGainsNothingBySpreadingOverServers) {
  TempDir dir;
  RedisServer redis(dir);
  redis.start();
  std::vector<std::unique_ptr<RankServer>> servers;
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int i = 0; i < 4; ++i) {
    servers.push_back(std::make_unique<RankServer>(
        dir, ServerOptions{redis.url(), {"--rate-device", "0", "--rate-address", "6", "--rate-search", "3"}}));
    servers.back()->start();
    clients.push_back(std::make_unique<HttpClient>("127.0.0.1", servers.back()->port()));
  }
  const std::string key = servers[0]->key();
  int admitted = 0, limited = 0;
  for (int i = 0; i < 12; ++i) {
    int status = clients[i % 4]->get(queryTarget(key, deviceId(i), now() - i)).status;
    admitted += status == 200;
    limited += status == 429;
  }
  EXPECT_EQ(admitted, 6) << "the address's 6, over all four servers together";
  EXPECT_EQ(limited, 6);
  int searches = 0;
  for (int i = 0; i < 8; ++i) searches += clients[i % 4]->get("/api/top?q=a").status == 200;
  EXPECT_EQ(searches, 3);

  // One signed request, sent to every server: taken once.
  TempDir other;
  RedisServer fresh(other);
  fresh.start();
  std::vector<std::unique_ptr<RankServer>> open;
  std::vector<int> codes;
  for (int i = 0; i < 4; ++i) {
    open.push_back(std::make_unique<RankServer>(other, ServerOptions{fresh.url(), kNoLimits}));
    open.back()->start();
  }
  const std::string upload = uploadTarget(key, deviceId(1), 50, "Once", now());
  for (auto& s : open) codes.push_back(s->client().get(upload).status);
  EXPECT_EQ(codes, (std::vector<int>{200, 409, 409, 409}));
}

// Behind a proxy the servers count each client by the address the proxy names, not the proxy's.
TEST(Operation, BehindTheProxyAddressClientsAreCountedByXRealIp) {
  TempDir dir;
  RankServer server(
      dir, {"sqlite", {"--rate-device", "0", "--rate-address", "2", "--proxy-address", "127.0.0.1"}});
  server.start();
  auto from = [&](const std::string& client, int64_t t) {
    std::string reply = rawExchange(server.port(), "GET " + queryTarget(server.key(), deviceId(1), t) +
                                                       " HTTP/1.1\r\nHost: x\r\nX-Real-IP: " + client +
                                                       "\r\nConnection: close\r\n\r\n");
    return reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0;
  };
  const int64_t t = now();
  EXPECT_EQ((std::vector<int>{from("198.51.100.1", t), from("198.51.100.1", t - 1), from("198.51.100.1", t - 2),
                              from("198.51.100.2", t - 3), from("2001:db8::1", t - 4), from("2001:db8::2", t - 5),
                              from("2001:db8::3", t - 6)}),
            (std::vector<int>{200, 200, 429, 200, 200, 200, 429}));
  ASSERT_TRUE(server.terminate().has_value());
  EXPECT_NE(server.accessLog().find("\"remote\":\"198.51.100.2\""), std::string::npos) << server.accessLog();
}

}  // namespace
}  // namespace rankd::test
