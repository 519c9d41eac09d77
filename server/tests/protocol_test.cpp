// The game's two requests against the real server on both stores: the board's order, the
// device's place, best scores, ties, and every refusal storing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/services/clock.h"
#include "engine/services/log.h"
#include "game/rank/rank_protocol.h"
#include "host/desktop/window/desktop_host.h"
#include "server/tests/board_fixture.h"

namespace rankd::test {
namespace {

TEST_P(BoardTest, GameSignedRequestsGetTheBoardAndThePlace) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  // The game's own host signs, from a data folder holding the key and the device id, and the
  // game's own code builds the requests and reads the replies.
  pobbly::FixedClock clock(now());
  pobbly::RecordingLog log;
  struct Player {
    std::string name;
    int32_t score;
  };
  std::vector<Player> players{{"Jim", 120}, {"小明", 980}, {"a b&c=d", 450}, {"100%+", 300}};
  for (size_t i = 0; i < players.size(); ++i) {
    auto data = dir_.path / ("player" + std::to_string(i));
    std::filesystem::create_directories(data);
    std::ofstream(data / "sign-key") << server.key() << "\n";
    pobbly::DesktopHost host(data.string(), clock, log);
    const Player& p = players[i];
    const std::string imei = host.deviceId();
    const std::string t = host.timeStamp();
    HttpReply reply =
        client.get(pobbly::rank::scoreUploadUrl("", imei, p.score, p.name, t, host.uploadSignature(p.name, p.score)));
    ASSERT_EQ(reply.status, 200) << reply.body;
    pobbly::rank::UploadReply read = pobbly::rank::readUploadReply(reply.body);
    EXPECT_EQ(read.problem, pobbly::rank::ReplyProblem::None);
    EXPECT_EQ(read.status, "ok");
  }
  auto data = dir_.path / "player2";
  pobbly::DesktopHost host(data.string(), clock, log);
  clock.advance(1);
  const std::string imei = host.deviceId();
  const std::string t = host.timeStamp();
  HttpReply reply = client.get(pobbly::rank::rankQueryUrl("", imei, t, host.querySignature()));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find('\n'), std::string::npos) << "a text line comes before the marker";
  pobbly::rank::RankEntries entries;
  int32_t myRank = 0;
  ASSERT_EQ(pobbly::rank::readRankReply(reply.body, entries, myRank), pobbly::rank::ReplyProblem::None);
  EXPECT_EQ(std::vector<std::string>(entries.names.begin(), entries.names.begin() + 5),
            (std::vector<std::string>{"小明", "a b&c=d", "100%+", "Jim", ""}));
  EXPECT_EQ(std::vector<int32_t>(entries.scores.begin(), entries.scores.begin() + 5),
            (std::vector<int32_t>{980, 450, 300, 120, 0}));
  EXPECT_EQ(myRank, 2);

  // A device without a score gets the board and no place.
  reply = client.get(queryTarget(server.key(), deviceId(999), now()));
  nlohmann::json answer = jsonAfterMarker(reply.body);
  EXPECT_EQ(answer["top10"].size(), 4u);
  EXPECT_FALSE(answer.contains("myrank")) << reply.body;
}

// Devices 1, 2 and 3 start tied at 100 in that order. The later uploads try a lower, an equal and
// a better score in turn, and the final board shows what each did to the place and the name.
TEST_P(BoardTest, BestScoreKeptLatestNameAndTiesByFirst) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  auto upload = [&](uint64_t device, int64_t score, const std::string& name) {
    // The fifth upload repeats the third in everything but t, and an identical request would be
    // refused as replayed. The remainder keeps t at most 199 seconds in the past however often the
    // counter is raised; being static, it carries on across test runs in one process.
    static int64_t tick = 0;  // distinct t per request, within the window
    HttpReply r = client.get(uploadTarget(server.key(), deviceId(device), score, name, now() - (++tick % 200)));
    ASSERT_EQ(r.status, 200) << r.body;
  };
  upload(1, 100, "first");
  upload(2, 100, "second");
  upload(3, 100, "third");
  upload(1, 50, "renamed");  // lower: the best stays, the name follows
  upload(3, 100, "third");   // equal: keeps its original place among the ties
  upload(4, 200, "top");
  upload(2, 101, "second");  // better: moves ahead
  using Board = std::vector<std::pair<std::string, int64_t>>;
  // Device 1 still stands ahead of device 3 at 100, so neither the lower score with its new name
  // nor the repeated equal score cost or gained a place.
  EXPECT_EQ(board(client), (Board{{"top", 200}, {"second", 101}, {"renamed", 100}, {"third", 100}}));

  // A rank query now, and another after more uploads: the second sees them.
  HttpReply early = client.get(queryTarget(server.key(), deviceId(1), now()));
  EXPECT_EQ(jsonAfterMarker(early.body)["top10"].size(), 4u) << early.body;
  // Only 200 and 101 are ahead of device 1. The tie with device 3 is broken by who came first,
  // which makes this place 3 and not a shared one.
  EXPECT_EQ(jsonAfterMarker(early.body)["myrank"], 3) << early.body;

  // Twelve devices: the rank query names only ten; the last device's place is still exact.
  for (uint64_t d = 10; d < 18; ++d) upload(d, 10 - static_cast<int64_t>(d - 10), "p" + std::to_string(d));
  // Devices 10 to 17 score 10 down to 3 and so take places 5 to 12 behind the four already there.
  // p15, with 5, is the tenth and last name listed; device 17, with 3, is twelfth.
  HttpReply reply = client.get(queryTarget(server.key(), deviceId(17), now()));
  nlohmann::json answer = jsonAfterMarker(reply.body);
  ASSERT_EQ(answer["top10"].size(), 10u) << reply.body;
  EXPECT_EQ(answer["top10"][0]["name"], "top");
  EXPECT_EQ(answer["top10"][9]["name"], "p15");
  EXPECT_EQ(answer["myrank"], 12);
}

// Changes the first occurrence only, in a copy, so the caller's text stays as it was. `from` must
// occur in the text: otherwise find gives npos and replace throws std::out_of_range.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// One row of the table below: the target is sent exactly as written, and the label only serves to
// name the row in a failure message.
struct Refusal {
  const char* label;
  std::string target;
  int code;
  const char* word;
};

TEST_P(BoardTest, EveryRefusalIsA4xxWithItsWordAndStoresNothing) {
  RankServer& server = startServer({"--max-score", "1000000"});
  HttpClient client = server.client();
  const std::string key = server.key();
  const std::string id = deviceId(7);
  const int64_t t = now();
  auto up = [&](const std::string& name, const std::string& score, int64_t time) {
    std::string ts = std::to_string(time);
    return "/tools/tkxq/setrank.php?imei=" + id + "&score=" + percentEncode(score) + "&name=" + percentEncode(name) +
           "&t=" + ts + "&sign=" + hmacHex(key, "imei=" + id + "&score=" + score + "&name=" + name + "&t=" + ts);
  };
  const std::string good = uploadTarget(key, id, 500, "Jim", t);
  const std::string replayed = uploadTarget(key, id, 10, "Rep", t - 1);
  ASSERT_EQ(client.get(replayed).status, 200);
  const std::string before = client.get("/api/top").body;

  std::vector<Refusal> table{
      {"bad signature", uploadTarget("other-key", id, 500, "Jim", t), 401, "bad_sign"},
      {"missing sign", good.substr(0, good.find("&sign=")), 401, "bad_sign"},
      {"empty sign", good.substr(0, good.find("&sign=")) + "&sign=", 401, "bad_sign"},
      {"score changed after signing", replaceOnce(good, "score=500", "score=900"), 401, "bad_sign"},
      {"stale t", uploadTarget(key, id, 500, "Jim", t - 310), 403, "stale"},
      {"t in the future", uploadTarget(key, id, 500, "Jim", t + 310), 403, "future"},
      {"t not decimal", replaceOnce(good, "&t=", "&t=x"), 400, "bad_time"},
      {"replayed request", replayed, 409, "replayed"},
      {"short imei", uploadTarget(key, id.substr(1), 500, "Jim", t), 400, "bad_imei"},
      {"uppercase imei", uploadTarget(key, "ABCDEF0123456789ABCDEF0123456789", 500, "Jim", t), 400, "bad_imei"},
      {"empty name", up("", "500", t), 400, "bad_name"},
      {"11-character name", up("abcdefghijk", "500", t), 400, "bad_name"},
      {"invalid UTF-8 name", up("a\xC3(b", "500", t), 400, "bad_name"},
      {"overlong UTF-8 name", up("\xC0\xAF", "500", t), 400, "bad_name"},
      {"control character in name", up("a\tb", "500", t), 400, "bad_name"},
      {"C1 control in name", up("a\xC2\x85", "500", t), 400, "bad_name"},
      {"right-to-left override in name", up("ab\xE2\x80\xAE" "cd", "500", t), 400, "bad_name"},
      {"right-to-left isolate in name", up("ab\xE2\x81\xA7" "cd", "500", t), 400, "bad_name"},
      {"lone zero-width space", up("\xE2\x80\x8B", "500", t), 400, "bad_name"},
      {"zero-width joiners and spaces only", up("\xE2\x80\x8D \xE3\x80\x80", "500", t), 400, "bad_name"},
      {"byte order mark in name", up("\xEF\xBB\xBFJim", "500", t), 400, "bad_name"},
      {"line separator in name", up("a\xE2\x80\xA8" "b", "500", t), 400, "bad_name"},
      {"paragraph separator in name", up("a\xE2\x80\xA9" "b", "500", t), 400, "bad_name"},
      {"noncharacter U+FFFF", up("a\xEF\xBF\xBF", "500", t), 400, "bad_name"},
      {"noncharacter U+1FFFE", up("a\xF0\x9F\xBF\xBE", "500", t), 400, "bad_name"},
      {"noncharacter U+FDD0", up("a\xEF\xB7\x90", "500", t), 400, "bad_name"},
      {"single space", up(" ", "500", t), 400, "bad_name"},
      {"negative score", up("Jim", "-1", t), 400, "bad_score"},
      {"score above the maximum", up("Jim", "1000001", t), 400, "bad_score"},
      {"score not decimal", up("Jim", "12e3", t), 400, "bad_score"},
      {"missing score", "/tools/tkxq/setrank.php?imei=" + id + "&name=Jim&t=" + std::to_string(t) + "&sign=00", 400,
       "missing_param"},
      {"repeated name", good + "&name=Bob", 400, "repeated_param"},
      {"repeated imei", good + "&imei=" + id, 400, "repeated_param"},
      {"unknown parameter", good + "&extra=1", 400, "unknown_param"},
      {"100 KiB query", good + "&pad=" + std::string(100 * 1024, 'x'), 431, "too_large"},
      {"rank query without t", "/tools/tkxq/getrank.php?imei=" + id + "&sign=00", 400, "missing_param"},
  };
  for (const Refusal& r : table) {
    HttpReply reply = client.get(r.target);
    EXPECT_EQ(reply.status, r.code) << r.label << ": " << reply.body;
    EXPECT_EQ(jsonAfterMarker(reply.body)["status"], r.word) << r.label << ": " << reply.body;
  }
  EXPECT_EQ(client.get("/api/top").body, before);
  // The same score, signed properly, is taken.
  HttpReply accepted = client.get(good);
  EXPECT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_NE(client.get("/api/top").body, before);
}

// A form encoder (Python's urlencode, URLSearchParams) writes a space as "+"; the game writes a
// plus as "%2B". Both are read as they were meant, and names with inner spaces are kept.
TEST_P(BoardTest, PlusInAQueryIsASpaceAndPercent2BAPlus) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  const std::string key = server.key();
  const std::string t = std::to_string(now());
  auto formUpload = [&](uint64_t device, const std::string& name, const std::string& encoded) {
    const std::string id = deviceId(device);
    return "/tools/tkxq/setrank.php?imei=" + id + "&score=5&name=" + encoded + "&t=" + t +
           "&sign=" + hmacHex(key, "imei=" + id + "&score=5&name=" + name + "&t=" + t);
  };
  HttpReply spaced = client.get(formUpload(1, "小明 & co", "%E5%B0%8F%E6%98%8E+%26+co"));
  EXPECT_EQ(spaced.status, 200) << spaced.body;
  HttpReply plus = client.get(formUpload(2, "a+b", "a%2Bb"));
  EXPECT_EQ(plus.status, 200) << plus.body;
  HttpReply inner = client.get(formUpload(3, "J \xE2\x80\x8Bm", "J+%E2%80%8Bm"));
  EXPECT_EQ(inner.status, 200) << "a space and a zero-width space beside a letter: " << inner.body;
  using Board = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(board(client), (Board{{"小明 & co", 5}, {"a+b", 5}, {"J \xE2\x80\x8Bm", 5}}));
}

// A rank query is a read: sent again it is answered again, as it reveals nothing new, and it
// takes no room in the seen-set (on SQLite one key of room, held by the upload); its signature
// and time window are checked as ever.
TEST_P(BoardTest, ARankQuerySentAgainIsAnsweredAgain) {
  RankServer& server = startServer({"--max-replay-keys", "1"});
  HttpClient client = server.client();
  ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(1), 70, "Jim", now())).status, 200);
  const std::string query = queryTarget(server.key(), deviceId(1), now() - 1);
  for (int i = 0; i < 3; ++i) {
    HttpReply reply = client.get(query);
    EXPECT_EQ(reply.status, 200) << i << ": " << reply.body;
    EXPECT_EQ(jsonAfterMarker(reply.body)["myrank"], 1) << reply.body;
  }
  EXPECT_EQ(client.get(queryTarget("other-key", deviceId(1), now())).status, 401);
  EXPECT_EQ(client.get(queryTarget(server.key(), deviceId(1), now() - 310)).status, 403);
}

// Device 1 runs into its own limit of 3 first; a device with no earlier requests then runs into
// the limit of 5 for the address that all of them share.
TEST_P(BoardTest, RateLimitsPerDeviceAndPerAddress) {
  RankServer& server = startServer({"--rate-device", "3", "--rate-address", "5"});
  HttpClient client = server.client();
  std::vector<int> codes;
  const int64_t t = now();
  // Each query has its own t, so the fourth is turned away for its rate and not as a replay.
  for (int i = 0; i < 4; ++i) codes.push_back(client.get(queryTarget(server.key(), deviceId(1), t - i)).status);
  EXPECT_EQ(codes, (std::vector<int>{200, 200, 200, 429}));
  // Two more devices: the address has spent 4 of its 5.
  EXPECT_EQ(client.get(uploadTarget(server.key(), deviceId(2), 5, "x", now())).status, 200);
  // The refused fourth query counted against the address as well, so device 2 made the fifth
  // request and this is the sixth: refused although device 3 has sent nothing before.
  HttpReply limited = client.get(uploadTarget(server.key(), deviceId(3), 5, "y", now()));
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(jsonAfterMarker(limited.body)["status"], "rate_limited");
  // Only device 2's upload is on the board: queries add no row, and neither does the refused
  // upload.
  EXPECT_EQ(board(client).size(), 1u);
}

TEST_P(BoardTest, UploadsArrivingTogetherAreEachAnsweredAsIfAlone) {
  // Uploads that come in at once are admitted and kept together (one commit, or one script on
  // Redis): each still gets its own answer. Sixty devices send the same upload twice (one is
  // kept, the other is a replay) and twenty send five each against a limit of three a device.
  RankServer& server = startServer({"--rate-device", "3"});
  struct Sent {
    uint64_t device;
    int64_t score;
    std::string target;
    int status = 0;
  };
  std::vector<Sent> sent;
  const int64_t t = now();
  for (uint64_t d = 1; d <= 60; ++d)
    for (int copy = 0; copy < 2; ++copy)
      sent.push_back({d, static_cast<int64_t>(d), uploadTarget(server.key(), deviceId(d), d, "d" + std::to_string(d), t)});
  for (uint64_t d = 100; d < 120; ++d)
    for (int64_t score = 1; score <= 5; ++score)
      sent.push_back({d, score, uploadTarget(server.key(), deviceId(d), score, "d" + std::to_string(d), t - score)});
  // Interleaved, so that copies and a device's uploads land on different connections.
  std::mt19937 shuffle(3);
  std::shuffle(sent.begin(), sent.end(), shuffle);
  std::vector<std::thread> senders;
  constexpr size_t kConnections = 16;
  for (size_t c = 0; c < kConnections; ++c)
    senders.emplace_back([&, c] {
      HttpClient client = server.client();
      for (size_t i = c; i < sent.size(); i += kConnections) sent[i].status = client.get(sent[i].target).status;
    });
  for (std::thread& sender : senders) sender.join();

  std::map<uint64_t, std::multiset<int>> statuses;
  std::map<std::string, int64_t> best;  // the board as the answers say it must be
  for (const Sent& s : sent) {
    statuses[s.device].insert(s.status);
    if (s.status == 200) best["d" + std::to_string(s.device)] = std::max(best["d" + std::to_string(s.device)], s.score);
  }
  for (uint64_t d = 1; d <= 60; ++d) EXPECT_EQ(statuses[d], (std::multiset<int>{200, 409})) << "device " << d;
  for (uint64_t d = 100; d < 120; ++d)
    EXPECT_EQ(statuses[d], (std::multiset<int>{200, 200, 200, 429, 429})) << "device " << d;
  HttpClient client = server.client();
  std::map<std::string, int64_t> kept;
  for (const auto& [name, score] : board(client)) kept[name] = score;
  EXPECT_EQ(kept, best);
}

// The BoardTest cases above run once per value, so a new TEST_P here is tried on both stores
// without being listed.
INSTANTIATE_TEST_SUITE_P(Stores, BoardTest, ::testing::Values("sqlite", "redis"), storeName);

}  // namespace
}  // namespace rankd::test
