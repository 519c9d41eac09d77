// The server as an operator runs it: crashes and store restarts under load with nothing
// acknowledged lost, a graceful stop, the access log, /healthz, /metrics, the page's data and
// the files of the web build.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "server/tests/board_fixture.h"

namespace rankd::test {
namespace {

using namespace std::chrono_literals;

// Client threads each uploading fresh devices until told to stop; each acknowledged upload is
// remembered by its name and score, as are the answers seen.
class UploadLoad {
 public:
  // The threads start in the constructor's body, when each member is already built, so a worker
  // may touch the flag, the lock and the tallies at once. Port, key and index are captured by
  // value because the constructor's parameters are gone while the workers still run.
  UploadLoad(uint16_t port, std::string key, int threads) {
    for (int i = 0; i < threads; ++i)
      workers_.emplace_back([this, port, key, i] {
        HttpClient client("127.0.0.1", port);
        for (uint64_t n = 0; !stop_; ++n) {
          // The thread's index fills the high 32 bits and the counter the low ones, so no two
          // uploads share a device while a thread sends fewer than 2^32: thread 2 at n = 5 gives 2
          // * 2^32 + 5 = 8589934597.
          uint64_t device = static_cast<uint64_t>(i) << 32 | n;
          std::string name = "u" + std::to_string(i) + "-" + std::to_string(n);
          // Scores repeat every 1000 uploads (n = 1234 gives 234), but the name holds both thread
          // and counter, so a name and score pair still stands for one upload.
          int64_t score = static_cast<int64_t>(n % 1000);
          // The request runs without the lock, so the clients overlap at the server; the lock is
          // taken only once the reply is there.
          HttpReply reply = client.get(uploadTarget(key, deviceId(device), score, name, now()));
          std::lock_guard lock(mutex_);
          ++codes_[reply.status];
          // An upload counts as acknowledged only with both the 200 and "ok" in the body. One that
          // was stored but whose reply got lost is not recorded, so the board may rightly hold
          // more than this list.
          if (reply.status == 200 && reply.body.find("\"ok\"") != std::string::npos) acked_.emplace_back(name, score);
          // Zero is no HTTP status; the pause keeps a worker from spinning while the server gives
          // no answer.
          if (reply.status == 0) std::this_thread::sleep_for(5ms);
        }
      });
  }
  // A test may leave early through a failed ASSERT, and destroying a joinable std::thread ends the
  // process, so the workers are joined here too.
  ~UploadLoad() { finish(); }
  // Workers look at the flag only between requests, so each one completes and records its current
  // request before the join returns. After this the tallies no longer change. A second call finds
  // nothing joinable, which lets the destructor follow an explicit call.
  void finish() {
    stop_ = true;
    for (auto& w : workers_)
      if (w.joinable()) w.join();
  }
  size_t ackedCount() {
    std::lock_guard lock(mutex_);
    return acked_.size();
  }
  // A code not seen yet is inserted with a count of 0, so even this lookup writes to the map and
  // needs the lock.
  int count(int code) {
    std::lock_guard lock(mutex_);
    return codes_[code];
  }
  // Returns a copy made under the lock, so the caller can walk it while workers still append.
  std::vector<std::pair<std::string, int64_t>> acked() {
    std::lock_guard lock(mutex_);
    return acked_;
  }
  // Renders the tally for failure messages in ascending order of code, for example "200:312 503:20
  // ".
  std::string codes() {
    std::lock_guard lock(mutex_);
    std::ostringstream out;
    for (auto [code, n] : codes_) out << code << ":" << n << " ";
    return out.str();
  }

 private:
  // Atomic because the workers read it without taking the mutex.
  std::atomic<bool> stop_{false};
  // Guards acked_ and codes_, which the workers write and the test's thread reads.
  std::mutex mutex_;
  std::vector<std::pair<std::string, int64_t>> acked_;
  std::map<int, int> codes_;
  std::vector<std::thread> workers_;
};

// Polls every 5 ms and returns without a word when the limit passes, so a caller that depends on
// the condition must check it again afterwards. The steady clock keeps the limit unaffected by
// changes to the system time.
void waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
}

// Checks one direction only: each acknowledged pair must be on the board with its exact score,
// while extra entries on the board are accepted, since an upload can be stored without its reply
// arriving.
void expectAllOnBoard(const std::vector<std::pair<std::string, int64_t>>& acked,
                      const std::vector<std::pair<std::string, int64_t>>& board) {
  std::set<std::pair<std::string, int64_t>> present(board.begin(), board.end());
  size_t missing = 0;
  for (const auto& upload : acked)
    if (!present.count(upload)) ++missing;
  // Reports one count rather than a failure per upload, which could otherwise be hundreds of
  // lines.
  EXPECT_EQ(missing, 0u) << "of " << acked.size() << " acknowledged uploads";
}

TEST_P(BoardTest, KillNineUnderLoadLosesNoAcknowledgedUpload) {
  RankServer& server = startServer();
  UploadLoad load(server.port(), server.key(), 8);
  waitFor([&] { return load.ackedCount() >= 300; }, 20s);
  // The kill comes before the load is stopped, so that the workers are still sending when the
  // process dies. Stopping them first would test only an idle server.
  server.kill9();
  load.finish();
  // Guards against an empty pass: waitFor may have timed out, and with nothing acknowledged the
  // comparison below would find nothing missing.
  ASSERT_GE(load.ackedCount(), 300u) << load.codes();
  server.start();
  HttpClient client = server.client();
  expectAllOnBoard(load.acked(), board(client));
}

TEST_P(BoardTest, SigtermFinishesTheRequestsInFlight) {
  RankServer& server = startServer();
  UploadLoad load(server.port(), server.key(), 8);
  waitFor([&] { return load.ackedCount() >= 100; }, 20s);
  // The workers keep sending during the shutdown; they are stopped only after it, so requests are
  // under way when the signal arrives.
  std::optional<int> status = server.terminate();
  load.finish();
  // Has to come before the status is dereferenced, as it is empty when the server did not stop.
  ASSERT_TRUE(status.has_value()) << "the server did not stop";
  // Requires a normal exit with code 0; a process ended by the signal itself fails WIFEXITED.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << server.errors();
  EXPECT_NE(server.errors().find("stopped"), std::string::npos) << server.errors();
  server.start();
  HttpClient client = server.client();
  expectAllOnBoard(load.acked(), board(client));
}

TEST_P(BoardTest, HealthMetricsAndAnAccessLogWithoutSignatures) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  EXPECT_EQ(client.get("/healthz").status, 200);
  std::string upload = uploadTarget(server.key(), deviceId(1), 10, "Jim", now());
  // Skips the six characters of "&sign=" and takes the rest of the target, to look for it in the
  // log later.
  std::string sign = upload.substr(upload.find("&sign=") + 6);
  EXPECT_EQ(client.get(upload).status, 200);
  // The identical target sent twice is a replay, hence 409 rather than a second 200.
  EXPECT_EQ(client.get(upload).status, 409);
  EXPECT_EQ(client.get(uploadTarget("wrong", deviceId(2), 10, "Bob", now())).status, 401);
  EXPECT_EQ(client.get("/nothing").status, 404);

  std::string metrics = client.get("/metrics").body;
  for (const char* line : {"pobbly_requests_total{endpoint=\"setrank\",outcome=\"ok\"} 1",
                           "pobbly_requests_total{endpoint=\"setrank\",outcome=\"replayed\"} 1",
                           "pobbly_requests_total{endpoint=\"setrank\",outcome=\"bad_sign\"} 1",
                           "pobbly_request_duration_seconds_count{endpoint=\"setrank\"} 3",
                           "pobbly_request_duration_seconds_bucket{endpoint=\"setrank\",le=\"+Inf\"} 3",
                           "# TYPE pobbly_request_duration_seconds histogram", "pobbly_store_errors_total 0"})
    EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;

  // The log is read only after the server has stopped, so no line is still to be written.
  ASSERT_TRUE(server.terminate().has_value());
  std::string log = server.accessLog();
  EXPECT_EQ(log.find(sign), std::string::npos) << "the signature reached the log";
  EXPECT_EQ(log.find("\"sign\""), std::string::npos) << log;
  std::vector<nlohmann::json> lines;
  std::istringstream in(log);
  // Each line must be a JSON document of its own; parse throws on one that is not, which fails the
  // test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // Six requests, in the order sent: /healthz, the upload, its replay, the wrongly signed upload,
  // /nothing and /metrics. The indexes below depend on that order, so a request added above shifts
  // them.
  ASSERT_EQ(lines.size(), 6u) << log;
  EXPECT_EQ(lines[1]["outcome"], "ok");
  EXPECT_EQ(lines[1]["name"], "Jim");
  EXPECT_EQ(lines[2]["outcome"], "replayed");
  EXPECT_EQ(lines[2]["status"], 409);
  EXPECT_EQ(lines[3]["outcome"], "bad_sign");
}

TEST_P(BoardTest, TopPagesAndSearch) {
  RankServer& server = startServer({"--rate-search", "4"});
  HttpClient client = server.client();
  for (int i = 0; i < 130; ++i) {
    // The names ending in 3, from Cat3 to Cat123, make 13 cats among the 130 entries.
    std::string name = (i % 10 == 3 ? "Cat" : "dog") + std::to_string(i);
    // Scores fall as i grows, so upload i stands at place i + 1: the first is 1000 at place 1, the
    // last 871 at place 130.
    ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(i), 1000 - i, name, now())).status, 200);
  }
  auto page = nlohmann::json::parse(client.get("/api/top?offset=100&limit=100").body);
  EXPECT_EQ(page["total"], 130);
  // Only places 101 to 130 are left after an offset of 100, so a limit of 100 yields 30 entries,
  // the first being i = 100.
  ASSERT_EQ(page["entries"].size(), 30u);
  EXPECT_EQ(page["entries"][0]["place"], 101);
  EXPECT_EQ(page["entries"][0]["name"], "dog100");
  // Each call spends one of the four searches allowed, so adding a call before the 429 check below
  // would break the test.
  auto search = [&](const std::string& q, const std::string& paging = "") {
    HttpReply reply = client.get("/api/top?q=" + q + paging);
    EXPECT_EQ(reply.status, 200) << q << ": " << reply.body;
    // With exceptions off, a body that is not JSON becomes a discarded value instead of throwing
    // here, after the status check has reported the body.
    return nlohmann::json::parse(reply.body, nullptr, false);
  };
  // A search finds the names that begin with it, ASCII letters without case, in the order of
  // the names, each with its place on the whole board.
  auto found = search("cAt", "&offset=10&limit=2");
  EXPECT_EQ(found["total"], 13);
  ASSERT_EQ(found["entries"].size(), 2u);
  // Names sort as text: Cat103, Cat113, Cat123, Cat13, Cat23, Cat3, Cat33, Cat43, Cat53, Cat63,
  // then Cat73 and Cat83 at offsets 10 and 11. The place still comes from the score, so Cat73 is
  // at 74.
  EXPECT_EQ(found["entries"][0]["name"], "Cat73");
  EXPECT_EQ(found["entries"][0]["place"], 74);
  EXPECT_EQ(found["entries"][1]["name"], "Cat83");
  EXPECT_EQ(search("at")["total"], 0) << "a search is a prefix of the name";
  // The index follows a new name and a better score.
  ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(3), 5000, "Zed", now() - 1)).status, 200);
  // Device 3 was Cat3 and is now Zed, so its old name must have left the index: 13 - 1 = 12.
  EXPECT_EQ(search("CAT")["total"], 12);
  auto zed = search("zed");
  ASSERT_EQ(zed["entries"].size(), 1u);
  // 5000 beats the previous best of 1000, so the renamed device moves from place 4 to 1.
  EXPECT_EQ(zed["entries"][0]["place"], 1);
  EXPECT_EQ(zed["entries"][0]["score"], 5000);
  // Searches have a budget of their own (4 here); pages of the board are not counted.
  HttpReply limited = client.get("/api/top?q=dog");
  EXPECT_EQ(limited.status, 429) << limited.body;
  EXPECT_EQ(client.get("/api/top?offset=0&limit=1").status, 200);
  // An offset past 2^53 - 1, which no board reaches and Redis's scripts cannot hold, is bad
  // input, never a store unavailable; up to it a page past the end is empty, on both stores.
  for (const char* bad : {"/api/top?limit=0", "/api/top?limit=101", "/api/top?offset=-1",
                          "/api/top?offset=9007199254740992", "/api/top?q=cat&offset=18446744073709551615"})
    EXPECT_EQ(client.get(bad).status, 400) << bad;
  // 9007199254740991 is 2^53 - 1, the largest offset accepted; the list above holds the next
  // number, 2^53, which is refused.
  HttpReply farthest = client.get("/api/top?offset=9007199254740991");
  ASSERT_EQ(farthest.status, 200) << farthest.body;
  EXPECT_TRUE(nlohmann::json::parse(farthest.body)["entries"].empty());
  // The line breaks on both sides pin the whole line, so a count such as 01 or 10 cannot match. It
  // also shows that the refused offsets were not counted as store errors.
  EXPECT_NE(client.get("/metrics").body.find("\npobbly_store_errors_total 0\n"), std::string::npos);
}

// A board kept in Redis before the name index existed is indexed when a server first connects.
TEST(RedisStore, ABoardWithoutTheNameIndexIsIndexedOnStart) {
  TempDir dir;
  RedisServer redis(dir);
  redis.start();
  {
    // The inner scope ends this server before the index is removed. With both rates at 0, all 1100
    // uploads from one address are expected to pass.
    RankServer server(dir, {redis.url(), {"--rate-device", "0", "--rate-address", "0"}});
    server.start();
    HttpClient client = server.client();
    // Past one batch of the index's build (1000 records).
    for (int i = 0; i < 1100; ++i)
      ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(i), i, "p" + std::to_string(i), now())).status, 200);
    ASSERT_TRUE(server.terminate().has_value());
  }
  // Removes only the index's keys and leaves the board, which recreates a board from before the
  // index. It must happen between the two servers, as the second one builds the index when it
  // connects.
  redisCommandOn(redis.port(), "DEL pobbly:names pobbly:vnames pobbly:indexed pobbly:names:built");
  RankServer server(dir, {redis.url(), {"--rate-device", "0", "--rate-address", "0"}});
  server.start();
  HttpClient client = server.client();
  auto found = nlohmann::json::parse(client.get("/api/top?q=p10").body);
  EXPECT_EQ(found["total"], 111) << found;  // p10, p100 to p109 and p1000 to p1099, from both batches
  ASSERT_FALSE(found["entries"].empty());
  EXPECT_EQ(found["entries"][0]["name"], "p10");
  // Upload i has score i, so the 1089 entries from p11 to p1099 are ahead of p10, which puts it at
  // 1090.
  EXPECT_EQ(found["entries"][0]["place"], 1100 - 10);
}

// Redis restarted while uploads keep coming: 503 while it is down, "ok" again after, and
// every acknowledged upload on the board.
TEST(RedisStore, RestartUnderLoadAnswers503ThenRecovers) {
  TempDir dir;
  RedisServer redis(dir);
  redis.start();
  RankServer server(dir, {redis.url(), {"--rate-device", "0", "--rate-address", "0"}});
  server.start();
  UploadLoad load(server.port(), server.key(), 6);
  waitFor([&] { return load.ackedCount() >= 200; }, 20s);
  redis.stop();
  // Redis stays down until at least 20 uploads were refused, so the outage is really seen by the
  // clients and not slipped through between two requests.
  waitFor([&] { return load.count(503) >= 20; }, 10s);
  HttpClient probe = server.client();
  EXPECT_EQ(probe.get("/healthz").status, 503);
  redis.start();
  // Taken after Redis is back, so the 200 further uploads demanded below are acknowledged after
  // the restart.
  size_t before = load.ackedCount();
  waitFor([&] { return load.ackedCount() >= before + 200; }, 20s);
  // The load ends before the board is read, as uploads arriving between pages would shift entries
  // from one page to another.
  load.finish();
  EXPECT_GE(load.count(503), 20) << load.codes();
  EXPECT_GE(load.ackedCount(), before + 200) << load.codes();
  EXPECT_EQ(probe.get("/healthz").status, 200);
  std::vector<std::pair<std::string, int64_t>> all;
  // Walks the board in steps of 100 until a page is empty. No limit is passed, so a default page
  // shorter than 100 would leave gaps; a longer one would only repeat entries, which the set in
  // expectAllOnBoard folds.
  for (size_t offset = 0;; offset += 100) {
    auto page = nlohmann::json::parse(probe.get("/api/top?offset=" + std::to_string(offset)).body);
    if (page["entries"].empty()) break;
    for (auto& e : page["entries"]) all.emplace_back(e["name"], e["score"]);
  }
  expectAllOnBoard(load.acked(), all);
}

// The SQLite server's seen-set holds --max-replay-keys keys at most: past the bound a write is
// refused 503 "full" with Retry-After and stores nothing, while the keys held still refuse
// their replays.
TEST(SqliteStore, AFullSeenSetRefusesWritesWith503AndRetryAfter) {
  TempDir dir;
  // Two keys are the whole bound, so the first two uploads fill the set and the third meets it.
  RankServer server(dir, {"sqlite", {"--rate-device", "0", "--rate-address", "0", "--max-replay-keys", "2"}});
  server.start();
  HttpClient client = server.client();
  const std::string first = uploadTarget(server.key(), deviceId(1), 10, "One", now());
  EXPECT_EQ(client.get(first).status, 200);
  EXPECT_EQ(client.get(uploadTarget(server.key(), deviceId(2), 20, "Two", now())).status, 200);
  HttpReply full = client.get(uploadTarget(server.key(), deviceId(3), 30, "Three", now()));
  EXPECT_EQ(full.status, 503);
  // The body is compared whole: six tildes stand before the JSON.
  EXPECT_EQ(full.body, R"(~~~~~~{"status":"full"})");
  EXPECT_EQ(full.headers["retry-after"], "5");
  // The replay is looked up before the bound applies; otherwise this would answer 503 like the new
  // upload.
  EXPECT_EQ(client.get(first).status, 409) << "a key held is a replay at the bound too";
  // Only One and Two are on the board: the refused upload left no entry.
  EXPECT_EQ(nlohmann::json::parse(client.get("/api/top").body)["total"], 2);
  EXPECT_NE(client.get("/metrics").body.find("pobbly_requests_total{endpoint=\"setrank\",outcome=\"full\"} 1"),
            std::string::npos);
}

// Two servers on one Redis share the board, the seen-set and the rate limits.
TEST(RedisStore, ServersShareBoardReplaysAndLimits) {
  TempDir dir;
  RedisServer redis(dir);
  redis.start();
  // Both servers get the same Redis URL and the same limits; Redis is what they share.
  RankServer a(dir, {redis.url(), {"--rate-device", "3", "--rate-address", "0"}});
  RankServer b(dir, {redis.url(), {"--rate-device", "3", "--rate-address", "0"}});
  a.start();
  b.start();
  HttpClient ca = a.client(), cb = b.client();
  std::string upload = uploadTarget(a.key(), deviceId(1), 77, "Shared", now());
  EXPECT_EQ(ca.get(upload).status, 200);
  EXPECT_EQ(cb.get(upload).status, 409) << "a request taken by one server is a replay at another";
  HttpReply rank = cb.get(queryTarget(b.key(), deviceId(1), now() - 1));
  EXPECT_NE(rank.body.find("\"myrank\":1"), std::string::npos) << rank.body;
  // The upload, its replay and the query spent the device's 3 on both servers together.
  EXPECT_EQ(ca.get(queryTarget(a.key(), deviceId(1), now() - 2)).status, 429);
}

TEST(Operation, HelpMissingKeyAndBadFlags) {
  TempDir dir;
  // Runs the binary to its end and returns its exit code with standard output followed by standard
  // error. The code is -1 when the process did not end in time or was killed by a signal, so it
  // can't be mistaken for a real exit code.
  auto run = [&](std::vector<std::string> argv, std::vector<std::string> env = {}) {
    argv.insert(argv.begin(), rankdBinary());
    Child child;
    child.start(argv, dir.file("out"), dir.file("err"), env);
    auto status = child.wait(10);
    std::string text;
    for (const char* name : {"out", "err"}) {
      std::ifstream in(dir.file(name));
      text.append(std::istreambuf_iterator<char>(in), {});
    }
    // Each run uses the same two file names, so they are removed to keep one run's text out of the
    // next.
    std::filesystem::remove(dir.file("out"));
    std::filesystem::remove(dir.file("err"));
    return std::make_pair(status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, text);
  };
  auto [helpCode, help] = run({"--help"});
  EXPECT_EQ(helpCode, 0);
  for (const char* flag : {"--listen", "--store", "--key-file", "--max-score", "--rate-device", "--rate-address",
                           "--web", "POBBLY_SIGN_KEY", "--require-ticket", "--ticket-key-file"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  // Without a key the server refuses to start rather than run with a built-in one.
  auto [noKey, noKeyText] =
      run({"--listen", "127.0.0.1:0", "--store", "sqlite:" + dir.file("a.db")}, {"POBBLY_SIGN_KEY="});
  // A missing key, an unknown store and an unknown flag all exit with 2, while the unusable ticket
  // key file below exits with 1.
  EXPECT_EQ(noKey, 2);
  EXPECT_NE(noKeyText.find("no signing key"), std::string::npos) << noKeyText;
  EXPECT_EQ(run({"--store", "postgres://x"}).first, 2);
  EXPECT_EQ(run({"--bogus", "1"}).first, 2);

  // A ticket secret shorter than 16 bytes, or no file: the server does not start, and says why
  // without the secret.
  std::ofstream(dir.path / "t1") << "tiny-secret\n";
  // t1 holds 11 characters, fewer than the 16 required, and t2 is never written, so one loop
  // covers both the short and the absent file.
  for (const std::string& file : {dir.file("t1"), dir.file("t2")}) {
    auto [code, text] = run({"--listen", "127.0.0.1:0", "--store", "sqlite:" + dir.file("t.db"), "--require-ticket",
                             "--ticket-key-file", file},
                            {"POBBLY_SIGN_KEY=k"});
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("ticket key file " + file), std::string::npos) << text;
    EXPECT_EQ(text.find("tiny-secret"), std::string::npos) << text;
  }
  // With a good one, the tickets are made with it, not with the store's.
  const std::string secret = "a secret of the servers, not the game's";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // server starts. The line break is not part of the secret: the HMAC below is computed without
  // it.
  std::ofstream(dir.path / "t3") << secret << "\n";
  RankServer server(dir, ServerOptions{"sqlite", {"--require-ticket", "--ticket-key-file", dir.file("t3")}});
  server.start();
  HttpClient client = server.client();
  HttpReply issued = client.get(ticketTarget(server.key(), deviceId(1), now()));
  ASSERT_EQ(issued.status, 200) << issued.body;
  // Parsing starts at the first brace because the body has a prefix before its JSON.
  const std::string ticket = nlohmann::json::parse(issued.body.substr(issued.body.find('{')))["ticket"];
  const size_t mac = ticket.rfind('.');
  // The part after the last dot must be the HMAC of "ticket:" and everything before that dot,
  // keyed with the file's secret. A ticket made with another key would differ here.
  EXPECT_EQ(ticket.substr(mac + 1), hmacHex(secret, "ticket:" + ticket.substr(0, mac)));
  // 33 characters are the 32 of the device id and the dot after it.
  EXPECT_EQ(ticket.substr(0, 33), deviceId(1) + ".");
}

TEST(Operation, KeyFromTheEnvironmentAndTheWebBuildUnderPlay) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "web" / "data");
  std::ofstream(dir.path / "web" / "index.html") << "<p>game</p>";
  std::ofstream(dir.path / "web" / "data" / "pack.json") << "{}";
  // Lies beside the web folder, not in it, as the target the paths below try to reach.
  std::ofstream(dir.path / "secret.txt") << "secret";
  Child child;
  std::string ready = dir.file("ready");
  child.start({rankdBinary(), "--listen", "127.0.0.1:0", "--store", "sqlite:" + dir.file("b.db"), "--web",
               (dir.path / "web").string(), "--ready-file", ready, "--access-log", "off"},
              dir.file("out"), dir.file("err"), {"POBBLY_SIGN_KEY=env-key"});
  std::string address;
  // Port 0 lets the system choose, so the real address is read from the ready file. Up to 500
  // tries 10 ms apart give the server about five seconds; the file is reopened each time because
  // it may not exist yet.
  for (int i = 0; i < 500 && address.empty(); ++i) {
    std::ifstream in(ready);
    std::getline(in, address);
    if (address.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(address.empty());
  HttpClient client("127.0.0.1", static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
  EXPECT_EQ(client.get(queryTarget("env-key", deviceId(1), now())).status, 200);
  EXPECT_EQ(client.get("/play/").body, "<p>game</p>");
  EXPECT_EQ(client.get("/play/data/pack.json").body, "{}");
  for (const char* escape : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/data/../../secret.txt",
                             "/play/%2e%2e%2fsecret.txt", "/play/missing.js"}) {
    HttpReply reply = client.get(escape);
    EXPECT_EQ(reply.status, 404) << escape;
    // Looks at the body as well as the status, so a 404 that still carried the file's text would
    // fail.
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << escape;
  }
  child.signal(SIGTERM);
  EXPECT_TRUE(child.wait(10).has_value());
}

// The web build's files as a browser keeps them: a content-hashed name cached for good, the
// rest revalidated by ETag (304 without a body), and a gzip twin sent to whoever accepts gzip.
TEST(Operation, TheWebBuildIsCachedAndSentCompressed) {
  TempDir dir;
  const auto web = dir.path / "web";
  std::filesystem::create_directories(web);
  std::ofstream(web / "index.html") << "<p>the page</p>";
  // Plain text instead of real gzip data: the body alone then shows which of the two files was
  // sent, and that it was sent as it stands.
  std::ofstream(web / "index.html.gz") << "gzip bytes of the page";
  std::ofstream(web / "pobbly.0123456789abcdef.wasm") << "wasm";
  std::ofstream(web / "manifest.webmanifest") << "{}";
  std::ofstream(web / "sw.js") << "// worker";
  std::ofstream(dir.path / "secret.txt") << "secret";
  // A twin by name only: the link leads to a file outside the web folder.
  std::filesystem::create_symlink(dir.path / "secret.txt", web / "sw.js.gz");
  Child child;
  std::string ready = dir.file("ready");
  child.start({rankdBinary(), "--listen", "127.0.0.1:0", "--store", "sqlite:" + dir.file("b.db"), "--web",
               web.string(), "--ready-file", ready, "--access-log", "off"},
              dir.file("out"), dir.file("err"), {"POBBLY_SIGN_KEY=k"});
  std::string address;
  for (int i = 0; i < 500 && address.empty(); ++i) {
    std::ifstream in(ready);
    std::getline(in, address);
    if (address.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(address.empty());
  HttpClient client("127.0.0.1", static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
  // Writes the request by hand so that the test controls exactly which headers are sent, including
  // none for Accept-Encoding. Extra headers must end in a line break of their own.
  auto get = [&](const std::string& target, const std::string& headers = "") {
    return client.raw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n");
  };

  HttpReply hashed = get("/play/pobbly.0123456789abcdef.wasm");
  EXPECT_EQ(hashed.status, 200);
  EXPECT_EQ(hashed.body, "wasm");
  EXPECT_EQ(hashed.headers["content-type"], "application/wasm");
  EXPECT_EQ(hashed.headers["cache-control"], "public, max-age=31536000, immutable");
  EXPECT_EQ(get("/play/manifest.webmanifest").headers["content-type"], "application/manifest+json");

  struct Case {
    const char* acceptEncoding;
    bool compressed;
  };
  // A weight of 0 refuses gzip, however it is written. "*" covers gzip only while gzip is not
  // named itself, so "*, gzip;q=0.000" gets the plain file. "x-gzip" counts as gzip, and the first
  // case sends no header at all.
  const Case cases[] = {{"", false},           {"gzip", true},        {"deflate, gzip;q=0.5", true},
                        {"gzip;q=0, br", false}, {"*", true},           {"*, gzip;q=0.000", false},
                        {"identity", false},   {"x-gzip", true}};
  std::string plainTag, gzipTag;
  for (const Case& c : cases) {
    const std::string header = *c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : "";
    HttpReply page = get("/play/", header);
    EXPECT_EQ(page.status, 200) << c.acceptEncoding;
    EXPECT_EQ(page.body, c.compressed ? "gzip bytes of the page" : "<p>the page</p>") << c.acceptEncoding;
    // The count comes first because headers[...] would insert an empty entry for a header that was
    // not sent.
    EXPECT_EQ(page.headers.count("content-encoding") ? page.headers["content-encoding"] : "",
              c.compressed ? "gzip" : "")
        << c.acceptEncoding;
    EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
    // Sent with the plain page too; without it a shared cache could hand one coding to a client
    // that asked for the other.
    EXPECT_EQ(page.headers["vary"], "Accept-Encoding");
    EXPECT_EQ(page.headers["cache-control"], "no-cache");
    // Stops on an empty tag, since the two tags kept here feed the If-None-Match requests below.
    ASSERT_FALSE(page.headers["etag"].empty());
    (c.compressed ? gzipTag : plainTag) = page.headers["etag"];
  }
  EXPECT_NE(plainTag, gzipTag) << "each coding has its own validator";

  // Revalidation: the validator of what would be sent answers 304, with no body; another, or
  // the other coding's, gets the file.
  HttpReply same = get("/play/index.html", "Accept-Encoding: gzip\r\nIf-None-Match: \"x\", " + gzipTag + "\r\n");
  // If-None-Match may list several validators; the second of the two matches, and that is enough.
  EXPECT_EQ(same.status, 304);
  EXPECT_EQ(same.body, "");
  EXPECT_EQ(same.headers["etag"], gzipTag);
  EXPECT_EQ(same.headers["cache-control"], "no-cache");
  // If-None-Match compares weakly, so the W/ prefix does not prevent a match.
  EXPECT_EQ(get("/play/index.html", "If-None-Match: W/" + plainTag + "\r\n").status, 304);
  // Without Accept-Encoding the plain file would be sent, so the gzip validator does not match it
  // and the full file comes back.
  EXPECT_EQ(get("/play/index.html", "If-None-Match: " + gzipTag + "\r\n").status, 200);
  EXPECT_EQ(get("/play/index.html", "If-None-Match: \"other\"\r\n").status, 200);
  // A rebuilt file has a new validator.
  std::this_thread::sleep_for(20ms);
  // The new text is longer and is written after a pause, so both the size and the modification
  // time differ from the first version.
  std::ofstream(web / "index.html") << "<p>the page, rebuilt</p>";
  HttpReply rebuilt = get("/play/index.html", "If-None-Match: " + plainTag + "\r\n");
  EXPECT_EQ(rebuilt.status, 200);
  EXPECT_EQ(rebuilt.body, "<p>the page, rebuilt</p>");

  // A twin that is a link out of the folder is no twin.
  HttpReply worker = get("/play/sw.js", "Accept-Encoding: gzip\r\n");
  // The client accepts gzip, yet gets the plain script without a Content-Encoding, as if the link
  // were not there.
  EXPECT_EQ(worker.body, "// worker");
  EXPECT_EQ(worker.headers.count("content-encoding"), 0u);
  // Asking for the link by its own name does not reach the outside file either.
  EXPECT_EQ(get("/play/sw.js.gz").status, 404);
  child.signal(SIGTERM);
  EXPECT_TRUE(child.wait(10).has_value());
}

}  // namespace
}  // namespace rankd::test
