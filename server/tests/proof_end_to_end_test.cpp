// Games' proofs against the real server on loopback, on both stores: a bot's game uploads its
// score and its proof and the board marks the score verified; changed proofs, proofs over their
// bounds and broken ones leave the board as it was; --require-proof ranks verified scores only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <hiredis/hiredis.h>
#include <sqlite3.h>
#include <zlib.h>

#include "game/proof/game_proof.h"
#include "game/proof/proof_deflate.h"
#include "server/tests/board_fixture.h"
#include "tests/support/bot_games.h"
#include "tests/support/cpu_hog.h"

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
  // A search looks through the verified records only.
  EXPECT_EQ(topEntries(client, "&q=BO").size(), 1u);
  EXPECT_TRUE(topEntries(client, "&q=ch").empty());
  nlohmann::json rank = jsonAfterMarker(client.get(queryTarget(server.key(), cheat, now())).body);
  ASSERT_TRUE(rank.is_object());
  ASSERT_EQ(rank["top10"].size(), 1u) << rank.dump();
  EXPECT_EQ(rank["top10"][0]["name"], "bot");
  EXPECT_FALSE(rank.contains("myrank")) << "an unverified score has no place";
}

// The proof's uncompressed form, and the same compressed at another level (other bytes, the
// same game).
std::string inflated(const std::string& bytes) {
  std::string out, why;
  bool tooFar = false;
  EXPECT_TRUE(pobbly::inflateProofBytes(bytes, 1 << 20, out, why, tooFar)) << why;
  return out;
}
std::string compressedAtLevel(const std::string& raw, int level) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
            level);
  out.resize(size);
  return out;
}

// Every forgery a hostile player tried from outside, and the next ones: each refused for its own
// reason, counted under its result, its device's score left unverified; the honest games all
// verified, also with every core busy.
// The board's pages are kept as bytes until the board changes: the same page twice is the same
// bytes; an upload, a proof's tick and (on Redis) another server's upload show at once.
TEST_P(BoardTest, TopPagesAreKeptUntilTheBoardChanges) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  // A bot's game recorded without the server, for a device that uploads its score first.
  pobbly::test::BotRun bot;
  bot.seed = 5;
  bot.clockAt = now() - 290;
  bot.deviceId = deviceId(300);
  pobbly::test::BotRunResult run = pobbly::test::playBotGames(bot);
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  const GameProof& proof = run.games[0].proof;
  ASSERT_EQ(client.get(uploadTarget(server.key(), bot.deviceId, proof.finalScore, "bot", now())).status, 200);
  ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(301), 1, "amy", now())).status, 200);

  const std::string page = client.get("/api/top").body;
  EXPECT_EQ(client.get("/api/top").body, page);
  EXPECT_EQ(entryOf(client, "bot")["verified"], false) << page;
  EXPECT_EQ(topEntries(client, "&q=a").size(), 1u);

  const std::string bytes = pobbly::encodeProof(proof);
  HttpReply verdict = client.post(proofTarget(server.key(), bot.deviceId, now(), bytes), bytes);
  ASSERT_EQ(verdict.status, 200) << verdict.body;
  ASSERT_EQ(jsonAfterMarker(verdict.body)["status"], "verified") << verdict.body;
  EXPECT_EQ(entryOf(client, "bot")["verified"], true) << "the tick shows on the page kept before it";

  ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(302), 2, "abe", now())).status, 200);
  EXPECT_EQ(topEntries(client, "&q=a").size(), 2u) << "a search kept before the upload";
  EXPECT_EQ(topEntries(client).size(), 3u);
  if (redis()) {
    // Another server of the same board: its upload changes the pages this one keeps.
    RankServer& other = startServer();
    ASSERT_EQ(other.client().get(uploadTarget(other.key(), deviceId(303), 3, "ann", now())).status, 200);
    EXPECT_EQ(topEntries(client, "&q=a").size(), 3u);
    EXPECT_EQ(topEntries(client).size(), 4u);
  }
}

TEST_P(BoardTest, RedTeamEveryForgeryIsRefusedForItsReason) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  pobbly::test::BotRunResult run = botGameAgainst(server, 5);
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  ASSERT_EQ(run.inFlight, 0u);
  const std::string sent = proofSent(run);
  std::string error;
  const GameProof original = *pobbly::decodeProof(sent, {}, error);
  ASSERT_EQ(entryOf(client, "bot")["verified"], true) << server.errors();
  // A second game, of another device, recorded without the server. Its clock starts at another
  // second than the first game's, so its first board (drawn from the clock) is another.
  pobbly::test::BotRun second;
  second.seed = 9;
  second.clockAt = now() - 250;
  second.deviceId = deviceId(900);
  pobbly::test::BotRunResult secondRun = pobbly::test::playBotGames(second);
  ASSERT_EQ(secondRun.games.size(), 1u) << secondRun.error;
  const GameProof other = secondRun.games[0].proof;
  ASSERT_EQ(other.device, deviceId(900));
  ASSERT_NE(other.startClock(), original.startClock());

  struct Row {
    const char* what;
    std::optional<int64_t> upload;  // uploaded by the poster first
    std::function<std::string(const std::string& poster)> bytes;
    std::vector<std::string> reasons;  // the verdict's reason, one of these
  };
  auto forged = [&](std::function<void(GameProof&)> change) {
    return [&original, change](const std::string& poster) {
      GameProof p = original;
      p.device = poster;
      change(p);
      return pobbly::encodeProof(p);
    };
  };
  using namespace pobbly::keys;
  const Row rows[] = {
      {"Dangqian raised by 99842500, the score claimed 99999999", 99999999, forged([](GameProof& p) {
         p.settings[kDangqian] = 99842500;
         p.finalScore = 99999999;
       }),
       {"start_score"}},
      {"Dangqian at 2^31-1", 99999999, forged([](GameProof& p) { p.settings[kDangqian] = INT32_MAX; }),
       {"start_score"}},
      {"another device's bytes", original.finalScore, [&](const std::string&) { return sent; }, {"other_device"}},
      {"a guide-step-5 start, whose rows never rise", original.finalScore,
       forged([](GameProof& p) { p.settings[kJiaocheng] = 5; }), {"start_guide"}},
      {"bombs at 2^31-1", original.finalScore, forged([](GameProof& p) { p.settings[kBombCount] = INT32_MAX; }),
       {"setting_out_of_range"}},
      {"coins at 2^31-1", original.finalScore, forged([](GameProof& p) { p.settings[kJinb] = INT32_MAX; }),
       {"setting_out_of_range"}},
      {"a bonus status no chest grants", original.finalScore,
       forged([](GameProof& p) { p.settings[kZhuangtai] = 9; }), {"setting_out_of_range"}},
      {"a key of no start", original.finalScore, forged([](GameProof& p) { p.settings["ProofOutbox"] = 1; }),
       {"unknown_setting"}},
      {"a proof spliced from two games", other.finalScore, forged([&](GameProof& p) {
         // This game's start and first half, the other's second half and end.
         const uint64_t cut = std::min(p.frames, other.frames) / 2;
         std::erase_if(p.input, [&](const GameProof::Input& in) { return in.frame >= cut; });
         for (const auto& in : other.input)
           if (in.frame >= cut) p.input.push_back(in);
         p.frames = other.frames;
         std::erase_if(p.clock, [&](const pobbly::ClockChange& c) { return c.frame > p.frames; });
         p.finalScore = other.finalScore;
       }),
       {"no_end", "wrong_end", "wrong_score"}},
      {"a start clock a day after its time stamp", original.finalScore, forged([](GameProof& p) {
         for (auto& c : p.clock) c.seconds += 86400;
       }),
       {"bad_clock"}},
      {"a start clock eight days before its time stamp, past the age a kept proof may have",
       original.finalScore, forged([](GameProof& p) {
         for (auto& c : p.clock) c.seconds -= 8 * 86400;
       }),
       {"bad_clock"}},
      {"the same game under a new time stamp", std::nullopt, [&](const std::string&) { return sent; },
       {"seen_game"}},
      {"the same game compressed otherwise", std::nullopt,
       [&](const std::string&) { return compressedAtLevel(inflated(sent), 1); }, {"seen_game"}},
  };
  uint64_t device = 1;
  for (const Row& row : rows) {
    // The same game again comes from its own device; every other forgery from a device of its own.
    const bool again = row.reasons == std::vector<std::string>{"seen_game"};
    const std::string poster = again ? original.device : deviceId(device++);
    const std::string name = "f" + std::to_string(device);
    if (row.upload) ASSERT_EQ(client.get(uploadTarget(server.key(), poster, *row.upload, name, now())).status, 200);
    const std::string bytes = row.bytes(poster);
    const uint64_t before = proofCount(client, row.reasons.front());
    HttpReply reply = client.post(proofTarget(server.key(), poster, now() - 7, bytes), bytes);
    ASSERT_EQ(reply.status, 200) << row.what << ": " << reply.body;
    nlohmann::json verdict = jsonAfterMarker(reply.body);
    EXPECT_EQ(verdict["status"], "unverified") << row.what;
    const std::string reason = verdict.value("reason", "");
    EXPECT_NE(std::find(row.reasons.begin(), row.reasons.end(), reason), row.reasons.end())
        << row.what << ": " << reply.body;
    if (row.reasons.size() == 1) EXPECT_EQ(proofCount(client, reason), before + 1) << row.what;
    if (row.upload) EXPECT_EQ(entryOf(client, name)["verified"], false) << row.what;
  }
  EXPECT_EQ(entryOf(client, "bot")["verified"], true);
  EXPECT_EQ(proofCount(client, "verified"), 1u);

  // Version 1 after version 2: refused as read, for its own reason.
  std::string raw = inflated(sent);
  raw[3] = 1;
  const std::string v1 = pobbly::deflateProofBytes(raw);
  HttpReply old = client.post(proofTarget(server.key(), original.device, now(), v1), v1);
  EXPECT_EQ(old.status, 400) << old.body;
  EXPECT_NE(old.body.find("version 1"), std::string::npos) << old.body;
  EXPECT_EQ(proofCount(client, "old_version"), 1u);
  // The same request twice: the second is a replay.
  const std::string target = proofTarget(server.key(), original.device, now() + 299, sent);
  EXPECT_EQ(client.post(target, sent).status, 200);
  EXPECT_EQ(client.post(target, sent).status, 409);

  // A proof posted before its score ranks nothing, and verifies only an upload of exactly its
  // score from its own device.
  const std::string early = pobbly::encodeProof(other);
  HttpReply first = client.post(proofTarget(server.key(), other.device, now(), early), early);
  EXPECT_EQ(jsonAfterMarker(first.body)["status"], "verified") << first.body;
  EXPECT_TRUE(entryOf(client, "early").is_null()) << "a proof alone makes no entry";
  ASSERT_EQ(client.get(uploadTarget(server.key(), deviceId(901), other.finalScore, "early2", now())).status, 200);
  EXPECT_EQ(entryOf(client, "early2")["verified"], false) << "another device's upload of the score";
  ASSERT_EQ(client.get(uploadTarget(server.key(), other.device, other.finalScore - 100, "early", now())).status, 200);
  EXPECT_EQ(entryOf(client, "early")["verified"], false) << "another score";
  ASSERT_EQ(client.get(uploadTarget(server.key(), other.device, other.finalScore, "early", now())).status, 200);
  EXPECT_EQ(entryOf(client, "early")["verified"], true) << "exactly its score";

  // A proof kept by its game and sent again days later, signed afresh: taken, within the age.
  pobbly::test::BotRun kept;
  kept.seed = 13;
  kept.clockAt = now() - 3 * 86400;
  kept.deviceId = deviceId(910);
  pobbly::test::BotRunResult keptRun = pobbly::test::playBotGames(kept);
  ASSERT_EQ(keptRun.games.size(), 1u) << keptRun.error;
  const std::string late = pobbly::encodeProof(keptRun.games[0].proof);
  ASSERT_EQ(client.get(uploadTarget(server.key(), kept.deviceId, keptRun.games[0].proof.finalScore, "late", now()))
                .status,
            200);
  HttpReply lateReply = client.post(proofTarget(server.key(), kept.deviceId, now(), late), late);
  EXPECT_EQ(jsonAfterMarker(lateReply.body)["status"], "verified") << lateReply.body;
  EXPECT_EQ(entryOf(client, "late")["verified"], true);

  // Honest proofs with every core busy: one worker and room for one in the queue, so some may
  // be told to come back (503 with Retry-After), as a game posts it again until it has a
  // verdict; none is judged by the load.
  RankServer& busy = startServer({"--proof-workers", "1", "--proof-queue", "1"});
  pobbly::test::CpuHog hog;
  std::vector<std::string> devices, proofs;
  for (uint64_t i = 0; i < 4; ++i) {
    GameProof p = i % 2 ? other : original;
    p.device = deviceId(700 + i);
    devices.push_back(p.device);
    proofs.push_back(pobbly::encodeProof(p));
  }
  std::vector<std::string> verdicts(proofs.size());
  int retries = 0;
  for (int round = 0; round < 20; ++round) {
    std::vector<std::future<HttpReply>> answers;
    for (size_t i = 0; i < proofs.size(); ++i) {
      if (!verdicts[i].empty()) continue;
      // Each round is signed anew with a time stamp of its own, as the game signs each post: a
      // post told to come back may be sent again within the same second, and the same signed
      // request would then be a replay.
      answers.push_back(std::async(std::launch::async, [&, i, round] {
        HttpClient c = busy.client();
        return c.post(proofTarget(busy.key(), devices[i], now() + round, proofs[i]), proofs[i]);
      }));
    }
    size_t k = 0;
    for (size_t i = 0; i < proofs.size(); ++i) {
      if (!verdicts[i].empty()) continue;
      HttpReply reply = answers[k++].get();
      if (reply.status == 503) {
        EXPECT_EQ(reply.headers["retry-after"], "30") << reply.body;
        ++retries;
        continue;
      }
      ASSERT_EQ(reply.status, 200) << reply.body;
      verdicts[i] = jsonAfterMarker(reply.body)["status"];
    }
    if (std::all_of(verdicts.begin(), verdicts.end(), [](const std::string& v) { return !v.empty(); })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(verdicts, std::vector<std::string>(proofs.size(), "verified")) << retries << " told to come back";
  EXPECT_GT(hog.spins(), 0u);
}

// With --require-ticket: a bot's game asks for its ticket at its start, carries it in its proof
// and is verified; every way around the ticket is refused for a reason of its own, counted; a
// game started offline stays unverified; without the flag a ticket changes nothing.
TEST_P(BoardTest, RequireTicketVerifiesOnlyAGameStartedWithAnUnusedTicketOfItsDevice) {
  RankServer& server = startServer({"--require-ticket"});
  HttpClient client = server.client();
  pobbly::test::BotRunResult run;
  {
    SignKeyEnv key(server.key());
    pobbly::test::BotRun bot;
    bot.seed = 5;
    bot.wallClockLead = 0;  // the game's clock is the real one, as a phone's is
    bot.awaitReplies = true;
    bot.rankServer = "http://127.0.0.1:" + std::to_string(server.port());
    bot.settle = std::chrono::seconds(60);
    run = pobbly::test::playBotGames(bot);
  }
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  ASSERT_EQ(run.inFlight, 0u);
  ASSERT_TRUE(std::any_of(run.sent.begin(), run.sent.end(),
                          [](const auto& r) { return r.url.find("/api/ticket?") != std::string::npos; }))
      << "the game asked for a ticket";
  const std::string sent = proofSent(run);
  std::string error;
  const GameProof original = *pobbly::decodeProof(sent, {}, error);
  ASSERT_FALSE(original.ticket.empty()) << "the proof carries the game's ticket";
  EXPECT_EQ(original.ticket.substr(0, 32), original.device);
  EXPECT_EQ(entryOf(client, "bot")["verified"], true) << server.errors() << server.accessLog();
  EXPECT_EQ(proofCount(client, "verified"), 1u);

  // A ticket of the poster's own, asked for now: what a ticket is made of, for the forgeries.
  const std::string poster = deviceId(300);
  HttpReply issued = client.get(ticketTarget(server.key(), poster, now()));
  ASSERT_EQ(issued.status, 200) << issued.body;
  const std::string fresh = jsonAfterMarker(issued.body)["ticket"];
  // The ticket's fields under a MAC made with the key the game ships with: anyone has that one.
  auto underGameKey = [&](const std::string& device, int64_t at) {
    const std::string fields = device + "." + std::to_string(at) + "." + std::string(32, 'a');
    return fields + "." + hmacHex(server.key(), "ticket:" + fields);
  };

  struct Row {
    const char* what;
    std::function<void(GameProof&)> change;  // of the original, posted by its own device
    const char* reason;
  };
  const int64_t start = *original.startClock();
  const Row rows[] = {
      {"no ticket", [](GameProof& p) { p.ticket.clear(); }, "no_ticket"},
      {"a ticket whose MAC is changed", [](GameProof& p) { p.ticket.back() = p.ticket.back() == '0' ? '1' : '0'; },
       "bad_ticket"},
      {"a ticket made with the game's signing key",
       [&](GameProof& p) { p.ticket = underGameKey(p.device, start); }, "bad_ticket"},
      {"a ticket that is no ticket", [](GameProof& p) { p.ticket = "ticket"; }, "bad_ticket"},
      {"a ticket issued to another device", [&](GameProof& p) { p.ticket = fresh; }, "ticket_other_device"},
      {"a start clock a minute after its ticket's time", [](GameProof& p) {
         for (auto& c : p.clock) c.seconds += 60;
       },
       "ticket_clock"},
      {"another game (other bytes, the same play) with a ticket used already", [](GameProof& p) {
         // A reading of the value in force changes the proof's bytes, not its game.
         p.clock.push_back({p.frames, 0, p.clock.back().seconds});
       },
       "ticket_used"},
      {"the same game again", [](GameProof&) {}, "seen_game"},
  };
  for (const Row& row : rows) {
    GameProof p = original;
    row.change(p);
    const std::string bytes = pobbly::encodeProof(p);
    const uint64_t before = proofCount(client, row.reason);
    // Each under a time stamp of its own: the same request twice would be a replay.
    const int64_t t = now() - 20 + (&row - rows);
    HttpReply reply = client.post(proofTarget(server.key(), p.device, t, bytes), bytes);
    ASSERT_EQ(reply.status, 200) << row.what << ": " << reply.body;
    nlohmann::json verdict = jsonAfterMarker(reply.body);
    EXPECT_EQ(verdict["status"], "unverified") << row.what;
    EXPECT_EQ(verdict.value("reason", ""), row.reason) << row.what << ": " << reply.body;
    EXPECT_EQ(proofCount(client, row.reason), before + 1) << row.what;
  }
  EXPECT_EQ(proofCount(client, "verified"), 1u);

  // A game started offline plays as usual and stays unverified, its score on the board.
  pobbly::test::BotRun offline;
  offline.seed = 9;
  offline.clockAt = now() - 250;
  offline.deviceId = deviceId(301);
  pobbly::test::BotRunResult offlineRun = pobbly::test::playBotGames(offline);
  ASSERT_EQ(offlineRun.games.size(), 1u) << offlineRun.error;
  const GameProof unticketed = offlineRun.games[0].proof;
  EXPECT_TRUE(unticketed.ticket.empty());
  const std::string offlineBytes = pobbly::encodeProof(unticketed);
  ASSERT_EQ(client.get(uploadTarget(server.key(), offline.deviceId, unticketed.finalScore, "offline", now())).status,
            200);
  HttpReply offlineReply =
      client.post(proofTarget(server.key(), offline.deviceId, now(), offlineBytes), offlineBytes);
  EXPECT_EQ(jsonAfterMarker(offlineReply.body)["reason"], "no_ticket") << offlineReply.body;
  EXPECT_EQ(entryOf(client, "offline")["verified"], false);

  // The ticket request is checked and admitted as a rank query is.
  const std::string target = ticketTarget(server.key(), poster, now() + 10);
  EXPECT_EQ(client.get(target).status, 200);
  EXPECT_EQ(client.get(target).status, 409) << "the same request again";
  EXPECT_EQ(client.get(ticketTarget("not the key", poster, now())).status, 401);
  EXPECT_EQ(client.get(ticketTarget(server.key(), poster, now() - 400)).status, 403);
  const std::string metrics = client.get("/metrics").body;
  EXPECT_NE(metrics.find("pobbly_requests_total{endpoint=\"ticket\",outcome=\"ok\"}"), std::string::npos) << metrics;

  // Another server of the same store (the same Redis, the same SQLite file) takes the tickets
  // the first one gave, with the secret the store keeps, and knows them used.
  GameProof other = original;
  other.clock.push_back({other.frames, 0, other.clock.back().seconds});
  {
    RankServer& second = startServer({"--require-ticket"});
    HttpClient secondClient = second.client();
    // Time stamps none of the posts above had: the same request again would be a replay.
    HttpReply again = secondClient.post(proofTarget(second.key(), original.device, now() - 30, sent), sent);
    EXPECT_EQ(jsonAfterMarker(again.body)["reason"], "seen_game") << again.body;
    const std::string otherBytes = pobbly::encodeProof(other);
    HttpReply used = secondClient.post(proofTarget(second.key(), other.device, now() - 30, otherBytes), otherBytes);
    EXPECT_EQ(jsonAfterMarker(used.body)["reason"], "ticket_used") << used.body;
  }

  // Without the flag no ticket is given, and a proof with one verifies as one without.
  RankServer& plain = startServer();
  HttpClient plainClient = plain.client();
  HttpReply off = plainClient.get(ticketTarget(plain.key(), poster, now()));
  EXPECT_EQ(off.status, 200);
  EXPECT_EQ(jsonAfterMarker(off.body), nlohmann::json({{"status", "off"}})) << off.body;
  other.clock.push_back({other.frames, 1, other.clock.back().seconds});
  const std::string plainBytes = pobbly::encodeProof(other);
  HttpReply plainReply = plainClient.post(proofTarget(plain.key(), other.device, now(), plainBytes), plainBytes);
  EXPECT_EQ(jsonAfterMarker(plainReply.body)["status"], "verified") << plainReply.body;
}

void sqliteExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}
// The first column of the first row, -1 for none.
int64_t sqliteCount(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
  int64_t n = select && sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int64(select, 0) : -1;
  sqlite3_finalize(select);
  sqlite3_close(db);
  return n;
}

// How long the store keeps a replay key, in seconds from now: the seen table's expiry on SQLite,
// the key's time to live on Redis.
int64_t keptFor(const std::string& file, const std::optional<uint16_t>& redisPort, const std::string& key) {
  if (redisPort) {
    redisContext* redis = redisConnect("127.0.0.1", *redisPort);
    auto* reply = static_cast<redisReply*>(redisCommand(redis, "TTL pobbly:seen:%s", key.c_str()));
    int64_t ttl = reply && reply->type == REDIS_REPLY_INTEGER ? reply->integer : -100;
    freeReplyObject(reply);
    redisFree(redis);
    return ttl;
  }
  const int64_t expires = sqliteCount(file, "SELECT expires FROM seen WHERE key = '" + key + "'");
  return expires > 0 ? expires - now() : -100;
}

// A signed upload is refused again for as long as its time stamp can be accepted (t + the
// window, not its admission + the window), and after the server is killed and started again.
TEST_P(BoardTest, AnUploadIsAReplayUntilItsTimeStampExpiresAcrossRestarts) {
  RankServer& server = startServer();
  HttpClient client = server.client();
  const std::string imei = deviceId(42);
  const int64_t t = now() + 299;
  const std::string upload = uploadTarget(server.key(), imei, 1000, "late", t);
  EXPECT_EQ(client.get(upload).status, 200);
  EXPECT_EQ(client.get(upload).status, 409);
  const std::string sign = upload.substr(upload.rfind("sign=") + 5);
  const std::string key = imei + ":" + std::to_string(t) + ":" + sign;
  const std::optional<uint16_t> redisPort = redis() ? std::optional<uint16_t>(redis_->port()) : std::nullopt;
  // Until t + 300 and the second it is in: about 600 s from now, not 300.
  EXPECT_NEAR(static_cast<double>(keptFor(dir_.file("board.db"), redisPort, key)), 600.0, 5.0);

  // Killed, not stopped: the upload was answered only once its commit, which holds its key, was
  // on the disk.
  server.kill9();
  // Rows whose time is up, as a long-stopped server leaves them: pruned by the next commit.
  if (!redis()) sqliteExec(dir_.file("board.db"), "INSERT INTO seen VALUES ('gone', 1); "
                                                  "INSERT INTO proven_games VALUES ('gone', 1)");
  server.start();
  HttpClient again = server.client();
  EXPECT_EQ(again.get(upload).status, 409) << "a replay after a restart";
  // A fresh request of the device is taken as ever.
  EXPECT_EQ(again.get(uploadTarget(server.key(), imei, 1000, "late", now())).status, 200);
  if (!redis()) {
    EXPECT_EQ(sqliteCount(dir_.file("board.db"), "SELECT count(*) FROM seen WHERE key = 'gone'"), 0);
    EXPECT_EQ(sqliteCount(dir_.file("board.db"), "SELECT count(*) FROM proven_games WHERE game = 'gone'"), 0);
    EXPECT_EQ(sqliteCount(dir_.file("board.db"), "SELECT count(*) FROM seen WHERE key = '" + key + "'"), 1);
  }
}

}  // namespace
}  // namespace rankd::test
