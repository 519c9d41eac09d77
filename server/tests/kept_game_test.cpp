// Kept games against the real server on both stores: the proof that verified a device's best
// score is served at /api/game/<id> exactly as it was posted, /api/top names it on the verified
// entry, a better verified game replaces it, it outlives a restart, and a score proven before
// games were kept takes its next game.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "game/proof/game_proof.h"
#include "game/proof/game_version.h"
#include "server/tests/board_fixture.h"
#include "tests/support/bot_games.h"

namespace rankd::test {
namespace {

// A bot game recorded without the server, as the device would post it.
struct Recorded {
  std::string bytes;
  int32_t score = 0;
  std::string id;  // the id it is served under: the first 32 hex digits of its game key
};

Recorded recordGame(const std::string& device, uint64_t seed, int64_t clockAt) {
  pobbly::test::BotRun run;
  run.seed = seed;
  run.clockAt = clockAt;
  run.deviceId = device;
  pobbly::test::BotRunResult played = pobbly::test::playBotGames(run);
  if (played.games.size() != 1) {
    ADD_FAILURE() << played.error;
    return {};
  }
  const pobbly::GameProof& proof = played.games[0].proof;
  return {pobbly::encodeProof(proof), proof.finalScore, pobbly::proofGameKey(proof).substr(0, 32)};
}

// The value after "NAME " in the metrics text, or -1 when the line is missing.
int64_t metric(HttpClient& client, const std::string& name) {
  const std::string text = client.get("/metrics").body;
  const auto at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + name.size() + 2));
}

nlohmann::json entryNamed(HttpClient& client, const std::string& name) {
  auto page = nlohmann::json::parse(client.get("/api/top?limit=100").body, nullptr, false);
  if (page.is_object())
    for (auto& e : page["entries"])
      if (e["name"] == name) return e;
  return nullptr;
}

void expectServed(HttpClient& client, const Recorded& game, const char* when) {
  SCOPED_TRACE(when);
  HttpReply reply = client.get("/api/game/" + game.id);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.body, game.bytes) << "the bytes as posted";
  EXPECT_EQ(reply.headers["content-type"], "application/octet-stream");
  EXPECT_EQ(reply.headers["cache-control"], "public, max-age=31536000, immutable");
  EXPECT_EQ(reply.headers["x-pobbly-game-version"], std::string(pobbly::kGameVersion));
  std::string error;
  EXPECT_TRUE(pobbly::decodeProof(reply.body, {}, error)) << error;
}

TEST_P(BoardTest, TheProofOfAVerifiedBestIsServedAsPostedUntilABetterGameReplacesIt) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  const std::string device = deviceId(31);
  // Two games of one device, their clocks a few seconds apart so their boards differ.
  Recorded first = recordGame(device, 5, now() - 290);
  Recorded second = recordGame(device, 9, now() - 250);
  ASSERT_FALSE(first.bytes.empty());
  ASSERT_FALSE(second.bytes.empty());
  ASSERT_NE(first.score, second.score) << "the test needs a better game";
  const Recorded& lower = first.score < second.score ? first : second;
  const Recorded& better = first.score < second.score ? second : first;
  ASSERT_NE(lower.id, better.id);
  auto post = [&](const Recorded& game) {
    HttpReply reply = client.post(proofTarget(server.key(), device, now(), game.bytes), game.bytes);
    return jsonAfterMarker(reply.body).value("status", reply.body);
  };

  EXPECT_EQ(metric(client, "pobbly_kept_games"), 0);
  ASSERT_EQ(client.get(uploadTarget(server.key(), device, lower.score, "watched", now())).status, 200);
  EXPECT_FALSE(entryNamed(client, "watched").contains("game")) << "an unverified entry names no game";
  ASSERT_EQ(post(lower), "verified") << server.errors();
  nlohmann::json entry = entryNamed(client, "watched");
  EXPECT_EQ(entry["verified"], true);
  EXPECT_EQ(entry.value("game", ""), lower.id);
  expectServed(client, lower, "verified");
  const std::string head =
      rawExchange(server.port(), "HEAD /api/game/" + lower.id + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
  EXPECT_EQ(head.find("\r\n\r\n") + 4, head.size()) << "a HEAD answer has no body";
  EXPECT_NE(head.find("Content-Length: " + std::to_string(lower.bytes.size()) + "\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("X-Pobbly-Game-Version: " + std::string(pobbly::kGameVersion) + "\r\n"), std::string::npos)
      << head;
  EXPECT_EQ(metric(client, "pobbly_kept_games"), 1);
  EXPECT_EQ(metric(client, "pobbly_kept_game_bytes"), static_cast<int64_t>(lower.bytes.size()));

  // A better upload is unverified until its game comes, and its entry names no game meanwhile;
  // the game kept stays served, as it still proves the device's proven score.
  ASSERT_EQ(client.get(uploadTarget(server.key(), device, better.score, "watched", now())).status, 200);
  entry = entryNamed(client, "watched");
  EXPECT_EQ(entry["verified"], false);
  EXPECT_FALSE(entry.contains("game"));
  expectServed(client, lower, "while the better score is unverified");

  // The better game replaces it: one game is kept per device, so the old id is gone (404).
  ASSERT_EQ(post(better), "verified") << server.errors();
  entry = entryNamed(client, "watched");
  EXPECT_EQ(entry["verified"], true);
  EXPECT_EQ(entry.value("game", ""), better.id);
  expectServed(client, better, "replaced");
  EXPECT_EQ(client.get("/api/game/" + lower.id).status, 404);
  EXPECT_EQ(metric(client, "pobbly_kept_games"), 1);
  EXPECT_EQ(metric(client, "pobbly_kept_game_bytes"), static_cast<int64_t>(better.bytes.size()));
  // Three GETs and a HEAD served, under an endpoint of their own.
  EXPECT_NE(client.get("/metrics").body.find("pobbly_requests_total{endpoint=\"api_game\",outcome=\"ok\"} 4"),
            std::string::npos);

  // Killed, not stopped: the game was kept with its verdict's write.
  server.kill9();
  server.start();
  HttpClient again = server.client();
  expectServed(again, better, "after a restart");
  EXPECT_EQ(entryNamed(again, "watched").value("game", ""), better.id);
  EXPECT_EQ(again.get("/api/game/" + lower.id).status, 404);
  EXPECT_EQ(metric(again, "pobbly_kept_games"), 1);
  EXPECT_EQ(metric(again, "pobbly_kept_game_bytes"), static_cast<int64_t>(better.bytes.size()));
}

// With --require-proof the board ranks verified records only: a device's better game proved
// before its upload (a kept proof sent again on the next start) replaces its kept game and takes
// its record off the board, whose best is no longer the proven score, until that upload comes.
TEST_P(BoardTest, UnderRequireProofABetterGameAheadOfItsUploadTakesTheRecordOffUntilItComes) {
  RankServer& server = startServer({"--require-proof"});
  HttpClient client = server.client();
  const std::string device = deviceId(33);
  Recorded first = recordGame(device, 5, now() - 290);
  Recorded second = recordGame(device, 9, now() - 250);
  ASSERT_NE(first.score, second.score);
  const Recorded& lower = first.score < second.score ? first : second;
  const Recorded& better = first.score < second.score ? second : first;
  auto post = [&](const Recorded& game) {
    HttpReply reply = client.post(proofTarget(server.key(), device, now(), game.bytes), game.bytes);
    return jsonAfterMarker(reply.body).value("status", reply.body);
  };
  auto top = [&] { return nlohmann::json::parse(client.get("/api/top").body, nullptr, false); };

  ASSERT_EQ(client.get(uploadTarget(server.key(), device, lower.score, "ahead", now())).status, 200);
  ASSERT_EQ(post(lower), "verified");
  EXPECT_EQ(top()["entries"][0].value("game", ""), lower.id);
  ASSERT_EQ(post(better), "verified");
  EXPECT_EQ(top()["total"], 0) << top().dump();
  EXPECT_EQ(client.get("/api/game/" + lower.id).status, 404);
  expectServed(client, better, "ahead of its upload");
  ASSERT_EQ(client.get(uploadTarget(server.key(), device, better.score, "ahead", now())).status, 200);
  nlohmann::json page = top();
  ASSERT_EQ(page["total"], 1) << page.dump();
  EXPECT_EQ(page["entries"][0]["score"], better.score);
  EXPECT_EQ(page["entries"][0].value("game", ""), better.id);
}

TEST_P(BoardTest, AGameIdOfAnotherFormOrOfNoKeptGameIsNotFound) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  const std::string hex(32, 'a');
  const std::string ids[] = {"",
                             "x",
                             hex.substr(1),                    // 31 digits
                             hex + "a",                        // 33 digits
                             std::string(32, 'A'),             // upper case
                             hex + "/",                        // a path below it
                             std::string(31, 'a') + "g",       // not hex
                             "%2e%2e%2fmetrics",               // a way out, percent-encoded
                             hex};                             // well formed, but no game
  for (const std::string& id : ids) {
    HttpReply reply = client.get("/api/game/" + id);
    EXPECT_EQ(reply.status, 404) << id;
    EXPECT_EQ(reply.headers["content-type"], "application/json") << id;
    EXPECT_EQ(nlohmann::json::parse(reply.body, nullptr, false), nlohmann::json({{"status", "not_found"}})) << id;
    EXPECT_EQ(reply.headers["cache-control"], "no-store") << id << ": a game may be kept later";
  }
  EXPECT_EQ(client.get("/api/game").status, 404);
  EXPECT_NE(client.get("/metrics").body.find("pobbly_requests_total{endpoint=\"api_game\",outcome=\"not_found\"} 9"),
            std::string::npos);
  if (!redis()) return;
  // A store that cannot be reached is no missing game: 503, to be asked again; /metrics still
  // answers, without the store's gauges.
  redis_->stop();
  HttpReply down = client.get("/api/game/" + hex);
  EXPECT_EQ(down.status, 503) << down.body;
  HttpReply metrics = client.get("/metrics");
  EXPECT_EQ(metrics.status, 200);
  EXPECT_EQ(metrics.body.find("pobbly_kept_games"), std::string::npos);
}

// A score proven before games were kept (a SQLite file of that time, its table of proven scores
// without their columns; Redis's proven score without a game) stays verified, naming no game,
// and the first game of that score to verify is kept for it, on the answers cached already.
TEST_P(BoardTest, AScoreProvenBeforeGamesWereKeptTakesTheNextGameOfThatScore) {
  const std::string device = deviceId(32);
  const Recorded game = recordGame(device, 5, now() - 290);
  ASSERT_FALSE(game.bytes.empty());
  const std::string score = std::to_string(game.score);
  if (!redis()) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.file("board.db").c_str(), &db), SQLITE_OK);
    const std::string old =
        "CREATE TABLE scores (imei TEXT PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL,"
        " reached INTEGER NOT NULL);"
        "CREATE TABLE proven (imei TEXT PRIMARY KEY, score INTEGER NOT NULL);"
        "INSERT INTO scores VALUES ('" + device + "', 'before', " + score + ", 1);"
        "INSERT INTO proven VALUES ('" + device + "', " + score + ");";
    EXPECT_EQ(sqlite3_exec(db, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  RankServer& server = startServer();
  HttpClient client = server.client();
  if (redis()) {
    ASSERT_EQ(client.get(uploadTarget(server.key(), device, game.score, "before", now())).status, 200);
    ASSERT_EQ(redisCommandOn(redis_->port(), "HSET pobbly:proven " + device + " " + score), "1");
  }
  nlohmann::json entry = entryNamed(client, "before");
  EXPECT_EQ(entry["verified"], true) << server.errors();
  EXPECT_FALSE(entry.contains("game"));
  EXPECT_EQ(metric(client, "pobbly_kept_games"), 0);

  HttpReply reply = client.post(proofTarget(server.key(), device, now(), game.bytes), game.bytes);
  EXPECT_NE(reply.body.find("\"verified\""), std::string::npos) << reply.body;
  EXPECT_EQ(entryNamed(client, "before").value("game", ""), game.id);
  expectServed(client, game, "kept for the proven score");
  EXPECT_EQ(metric(client, "pobbly_kept_games"), 1);
}

}  // namespace
}  // namespace rankd::test
