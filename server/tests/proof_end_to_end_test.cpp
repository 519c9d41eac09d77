// Games' proofs against the real server on loopback, on both stores: a bot's game uploads its
// score and its proof and the board marks the score verified; changed proofs, proofs over their
// bounds and broken ones leave the board as it was; --require-proof ranks verified scores only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/proof/game_proof.h"
#include "game/proof/proof_deflate.h"
#include "server/tests/board_fixture.h"
#include "tests/support/bot_games.h"

namespace rankd::test {
namespace {

using pobbly::GameProof;
using Kind = pobbly::Director::InputEvent::Kind;

// The signing key the game's host reads, for one test.
class SignKeyEnv {
 public:
  explicit SignKeyEnv(const std::string& key) {
    if (const char* old = std::getenv("POBBLY_SIGN_KEY")) saved_ = old;
    setenv("POBBLY_SIGN_KEY", key.c_str(), 1);
  }
  ~SignKeyEnv() {
    if (saved_)
      setenv("POBBLY_SIGN_KEY", saved_->c_str(), 1);
    else
      unsetenv("POBBLY_SIGN_KEY");
  }

 private:
  std::optional<std::string> saved_;
};

// One bot game against the server, with every request answered. The bot plays minutes of game
// time in seconds, and its clock runs with game time: started 290 s before the server's clock,
// a game of up to ten minutes ends within the server's time window, as one played live would.
pobbly::test::BotRunResult botGameAgainst(RankServer& server, uint64_t seed) {
  SignKeyEnv key(server.key());
  pobbly::test::BotRun bot;
  bot.seed = seed;
  bot.clockAt = now() - 290;
  bot.rankServer = "http://127.0.0.1:" + std::to_string(server.port());
  bot.settle = std::chrono::seconds(60);
  return pobbly::test::playBotGames(bot);
}

std::string proofSent(const pobbly::test::BotRunResult& run) {
  for (const auto& r : run.sent)
    if (r.url.find("/api/proof?") != std::string::npos) return r.body;
  return {};
}

nlohmann::json topEntries(HttpClient& client, const std::string& query = "") {
  HttpReply reply = client.get("/api/top?limit=100" + query);
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto page = nlohmann::json::parse(reply.body, nullptr, false);
  return page.is_object() ? page["entries"] : nlohmann::json::array();
}

nlohmann::json entryOf(HttpClient& client, const std::string& name) {
  for (auto& e : topEntries(client))
    if (e["name"] == name) return e;
  return nullptr;
}

uint64_t proofCount(HttpClient& client, const std::string& result) {
  std::string metrics = client.get("/metrics").body;
  std::string label = "pobbly_proofs_total{result=\"" + result + "\"} ";
  auto at = metrics.find(label);
  return at == std::string::npos ? 0 : std::stoull(metrics.substr(at + label.size()));
}

TEST_P(BoardTest, ABotGamesProofMarksItsScoreVerifiedAndChangedOrBrokenProofsChangeNothing) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  pobbly::test::BotRunResult run = botGameAgainst(server, 5);
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  ASSERT_EQ(run.inFlight, 0u) << "the upload and the proof were answered";
  const int32_t score = run.games[0].game.score;
  const std::string sent = proofSent(run);
  ASSERT_FALSE(sent.empty()) << "the game posted its proof";

  nlohmann::json bot = entryOf(client, "bot");
  ASSERT_TRUE(bot.is_object()) << server.errors() << server.accessLog();
  EXPECT_EQ(bot["score"], score);
  EXPECT_EQ(bot["verified"], true) << server.errors();
  EXPECT_EQ(proofCount(client, "verified"), 1u);

  // Other devices upload a score and post a changed copy of the game's proof, signed as the
  // game signs: each score stays unverified, for the reason counted.
  std::string error;
  const GameProof original = *pobbly::decodeProof(sent, {}, error);
  struct Case {
    const char* name;
    int64_t upload;
    std::function<void(GameProof&)> change;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"raised", score + 100, [](GameProof& p) { p.finalScore += 100; }, {"wrong_score"}},
      {"shifted", score, [](GameProof& p) { p.frames += 1; }, {"wrong_end"}},
      {"moved",
       score,
       [](GameProof& p) {
         for (auto& in : p.input)
           if (in.event.kind == Kind::Down && in.event.p.y < 700 && in.event.p.y > 100) {
             const int finger = in.event.id;
             in.event.p.y += 400;
             for (auto& up : p.input)
               if (&up > &in && up.event.kind == Kind::Up && up.event.id == finger) {
                 up.event.p.y += 400;
                 break;
               }
             break;
           }
       },
       {"no_end", "wrong_end", "wrong_score"}},
  };
  uint64_t device = 1;
  for (const Case& c : cases) {
    const std::string imei = deviceId(device++);
    ASSERT_EQ(client.get(uploadTarget(server.key(), imei, c.upload, c.name, now())).status, 200);
    GameProof p = original;
    p.device = imei;  // a forger's copy, as its own device would post it
    c.change(p);
    std::string bytes = pobbly::encodeProof(p);
    HttpReply reply = client.post(proofTarget(server.key(), imei, now(), bytes), bytes);
    ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.body;
    nlohmann::json verdict = jsonAfterMarker(reply.body);
    EXPECT_EQ(verdict["status"], "unverified") << c.name;
    EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), verdict.value("reason", "")), c.reasons.end())
        << c.name << ": " << reply.body;
    EXPECT_EQ(entryOf(client, c.name)["verified"], false) << c.name;
  }

  // Refused before any play: nothing stored, the reason counted, within their bounds.
  const std::string imei = deviceId(device++);
  GameProof endless = original;
  endless.frames = 10ull * 3600 * 60;
  // The game's proof as a later version of the format would begin it.
  std::string inflated, why;
  bool tooFar = false;
  ASSERT_TRUE(pobbly::inflateProofBytes(sent, 1 << 20, inflated, why, tooFar)) << why;
  const std::string later = pobbly::deflateProofBytes(
      "PBP" + std::string(1, static_cast<char>(pobbly::kProofVersion + 1)) + inflated.substr(4));
  struct Refusal {
    const char* what;
    std::string bytes;
    int status;
    std::string reason;  // part of the answer's reason, when it has one
  };
  const Refusal refusals[] = {
      {"10 MB", std::string(10 * 1024 * 1024, 'x'), 413, ""},
      {"truncated", sent.substr(0, sent.size() / 2), 400, "not whole"},
      {"never ending", pobbly::encodeProof(endless), 400, "frames, over"},
      {"of a later version", later, 400, "format is version " + std::to_string(pobbly::kProofVersion + 1)},
  };
  auto before = topEntries(client);
  for (const Refusal& r : refusals) {
    auto started = std::chrono::steady_clock::now();
    HttpReply reply = client.post(proofTarget(server.key(), imei, now(), r.bytes), r.bytes);
    EXPECT_EQ(reply.status, r.status) << r.what << ": " << reply.body;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << r.what;
    if (r.status != 400) continue;
    nlohmann::json answer = jsonAfterMarker(reply.body);
    EXPECT_EQ(answer["status"], "bad_proof") << r.what;
    EXPECT_NE(answer.value("reason", "").find(r.reason), std::string::npos) << r.what << ": " << reply.body;
  }
  EXPECT_EQ(topEntries(client), before);
  EXPECT_EQ(proofCount(client, "too_large"), 2u);
  EXPECT_EQ(proofCount(client, "malformed"), 1u);
  EXPECT_EQ(proofCount(client, "unknown_version"), 1u);
  EXPECT_EQ(proofCount(client, "verified"), 1u);

  // The signature covers the proof's bytes and the key; the same request twice is a replay.
  const std::string target = proofTarget(server.key(), imei, now(), sent);
  std::string other = sent;
  other.back() = static_cast<char>(other.back() ^ 1);
  EXPECT_EQ(client.post(target, other).status, 401);
  EXPECT_EQ(client.post(proofTarget("another key", imei, now(), sent), sent).status, 401);
  EXPECT_EQ(client.get(target).status, 405);
  EXPECT_EQ(client.post(target, sent).status, 200);
  EXPECT_EQ(client.post(target, sent).status, 409);
  EXPECT_EQ(topEntries(client), before) << "a device without an upload gets no entry";
}

TEST_P(BoardTest, RequireProofRanksOnlyVerifiedScores) {
  RankServer& server = startServer({"--require-proof"});
  HttpClient client = server.client();
  const std::string cheat = deviceId(77);
  ASSERT_EQ(client.get(uploadTarget(server.key(), cheat, 9999999, "cheat", now())).status, 200);
  pobbly::test::BotRunResult run = botGameAgainst(server, 5);
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  ASSERT_EQ(run.inFlight, 0u);

  auto entries = topEntries(client);
  ASSERT_EQ(entries.size(), 1u) << entries.dump();
  EXPECT_EQ(entries[0]["name"], "bot");
  EXPECT_EQ(entries[0]["place"], 1);
  EXPECT_EQ(entries[0]["verified"], true);
  nlohmann::json rank = jsonAfterMarker(client.get(queryTarget(server.key(), cheat, now())).body);
  ASSERT_TRUE(rank.is_object());
  ASSERT_EQ(rank["top10"].size(), 1u) << rank.dump();
  EXPECT_EQ(rank["top10"][0]["name"], "bot");
  EXPECT_FALSE(rank.contains("myrank")) << "an unverified score has no place";
}

}  // namespace
}  // namespace rankd::test
