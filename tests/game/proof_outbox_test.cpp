// The proofs of finished games on their way to the rank server: kept in the settings store
// before they are posted, posted once the score upload is answered, dropped on a verdict or a
// refusal and kept on anything that says "later", posted again on the next start (after the
// splash, behind the best score's upload) and after the next game; at most five, none older
// than seven days, a damaged outbox dropped, never part of a proof itself.
#include <gtest/gtest.h>

#include "engine/core/sha256.h"
#include "game/proof/game_proof.h"
#include "game/rank/proof_outbox.h"
#include "game/rank/proof_poster.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

constexpr int64_t kNow = 1700000000;  // the test world's clock

// A device whose host signs proofs: the signature names the proof's hash and the time stamp,
// so a post signed afresh shows it.
struct SigningHost {
  std::shared_ptr<std::string> time = std::make_shared<std::string>("1700000000");

  void install(RegistryHostBridge& host, bool signsProofs = true) const {
    auto text = [](std::string value) {
      return [value](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString(value); };
    };
    host.registerStatic(kHostClass, "getItem", "()Ljava/lang/String;", text("dev-1"));
    host.registerStatic(kHostClass, "getTime", "()Ljava/lang/String;",
                        [t = time](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString(*t); });
    host.registerStatic(kHostClass, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;", text("score-sign"));
    // A build without a key answers "" (the desktop's host does so).
    host.registerStatic(kHostClass, "proofSign", "(Ljava/lang/String;)Ljava/lang/String;",
                        [t = time, signsProofs](RegistryHostBridge& b, const std::vector<HostValue>& args) {
                          return b.newString(signsProofs ? "p" + b.text(args.at(0)).value_or("?") + "@" + *t : "");
                        });
  }
};

HttpResponse replyOf(long status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.succeeded = status >= 200 && status <= 299;
  r.body = std::move(body);
  if (!r.succeeded) r.error = "HTTP status " + std::to_string(status);
  return r;
}
const HttpResponse kUploadOk = replyOf(200, R"(~~~~~~{"status":"ok"})");
const HttpResponse kVerified = replyOf(200, R"(~~~~~~{"status":"verified"})");
const HttpResponse kDown = RecordingHttpClient::failure("Could not connect to server");

bool isPost(const HttpRequest& r) { return r.url.find("/api/proof?") != std::string::npos; }
bool isUpload(const HttpRequest& r) { return r.url.find("/setrank.php?") != std::string::npos; }

bool isTicket(const HttpRequest& r) { return r.url.find("/api/ticket?") != std::string::npos; }

// What was sent but the ticket each game asks for at its start (start_ticket_test.cpp).
std::vector<HttpRequest> gameRequests(SceneDriver& g) {
  std::vector<HttpRequest> out;
  for (const auto& r : g.world.http->sent())
    if (!isTicket(r)) out.push_back(r);
  return out;
}

// Where the first request of the kind is among those sent.
size_t indexOf(SceneDriver& g, bool (*is)(const HttpRequest&)) {
  const auto& sent = g.world.http->sent();
  for (size_t i = 0; i < sent.size(); ++i)
    if (is(sent[i])) return i;
  return sent.size();
}

std::vector<HttpRequest> posts(SceneDriver& g) {
  std::vector<HttpRequest> out;
  for (const auto& r : g.world.http->sent())
    if (isPost(r)) out.push_back(r);
  return out;
}

// Answers every request as it is sent: uploads with `upload`, proofs with `proof`.
void answerWith(SceneDriver& g, HttpResponse upload, HttpResponse proof) {
  g.world.http->setResponder([=](const HttpRequest& r) -> std::optional<HttpResponse> {
    return isPost(r) ? proof : upload;
  });
}

std::vector<KeptProof> kept(SceneDriver& g) {
  return readOutboxText(g.settings().getString(keys::kProofOutbox, "")).value_or(std::vector<KeptProof>{{-1, "?"}});
}

// The game ends at the first rise; its requests then take their answers over a few frames.
void finishGame(SceneDriver& g, int32_t score = 500) {
  g.endGameAtFirstRise(score);
  ASSERT_EQ(g.game()->probe().gameState, Over);
}

void named(SettingsStore& s) {
  s.setInt(keys::kIsTian, 1);
  s.setString(keys::kName, "Ann");
}

// The program started again on the same store (what a restart keeps: the flushed settings).
std::unique_ptr<SceneDriver> nextStart(SceneDriver& before, const SigningHost& host) {
  auto g = std::make_unique<SceneDriver>([&](SettingsStore& s) { SceneDriver::copyStore(before.settings(), s); });
  host.install(g->host());
  return g;
}

// A named player's game that ends while the server is down: its proof stays kept.
std::unique_ptr<SceneDriver> gameWhileTheServerIsDown(const SigningHost& host) {
  auto g = std::make_unique<SceneDriver>(named);
  host.install(g->host());
  answerWith(*g, kDown, kDown);
  finishGame(*g, 700);
  g->frames(3);
  return g;
}

TEST(ProofOutbox, AGamesProofIsKeptThenPostedOnceTheUploadIsAnsweredAndTheAnswerDecidesWhetherItStays) {
  struct Case {
    const char* what;
    HttpResponse reply;
    bool stays;
  };
  const Case cases[] = {
      {"verified", kVerified, false},
      {"unverified", replyOf(200, R"(~~~~~~{"status":"unverified","reason":"wrong_score"})"), false},
      {"bad_proof", replyOf(400, R"(~~~~~~{"status":"bad_proof","reason":"not whole"})"), false},
      {"bad_sign", replyOf(401, R"(~~~~~~{"status":"bad_sign"})"), false},
      {"replayed", replyOf(409, R"(~~~~~~{"status":"replayed"})"), false},
      {"too large", replyOf(413, R"(~~~~~~{"status":"body_too_large"})"), false},
      {"busy", replyOf(503, R"(~~~~~~{"status":"busy"})"), true},
      {"store down", replyOf(503, R"(~~~~~~{"status":"unavailable"})"), true},
      {"bad gateway", replyOf(502, "<html>proxy</html>"), true},
      {"rate limited", replyOf(429, R"(~~~~~~{"status":"rate_limited"})"), true},
      {"server down", kDown, true},
      {"a 200 with no verdict", replyOf(200, "<html>sign in to the hotel wifi</html>"), true},
      {"a 200 with another status", replyOf(200, R"(~~~~~~{"status":"ok"})"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneDriver g(named);
    SigningHost host;
    host.install(g.host());
    finishGame(g);
    // Kept before anything is posted, as the bytes the game posts.
    const std::string bytes = encodeProof(*g.game()->finishedProof());
    ASSERT_EQ(kept(g), (std::vector<KeptProof>{{kNow, bytes}}));
    ASSERT_EQ(gameRequests(g).size(), 1u);
    EXPECT_TRUE(isUpload(gameRequests(g)[0])) << "the score goes first; the proof waits for its answer";

    g.world.http->reply(indexOf(g, isUpload), kUploadOk);
    g.frames(1);
    ASSERT_EQ(posts(g).size(), 1u);
    const HttpRequest post = posts(g)[0];
    EXPECT_EQ(post.body, bytes);
    EXPECT_EQ(post.url, std::string(test::TestWorld::kRankServer) + "/api/proof?imei=dev-1&t=1700000000&sign=p" +
                            sha256Hex(bytes) + "%401700000000");

    const int flushes = g.settings().flushCount();
    g.world.http->replyToLast(c.reply);
    g.frames(1);
    EXPECT_EQ(kept(g).size(), c.stays ? 1u : 0u);
    EXPECT_EQ(g.settings().flushCount() - flushes, c.stays ? 0 : 1) << "one flush for the change, none without";
    EXPECT_EQ(g.game()->probe().gameState, Over) << "nothing on screen changes";
  }
}

TEST(ProofOutbox, AProofTheServerNeverAnsweredIsPostedOnTheNextStartBehindTheBestScoreAndSignedAfresh) {
  SigningHost host;
  auto down = gameWhileTheServerIsDown(host);
  SceneDriver& first = *down;
  ASSERT_EQ(posts(first).size(), 1u) << "posted once, and the server was down";
  const std::vector<KeptProof> waiting = kept(first);
  ASSERT_EQ(waiting.size(), 1u);
  const int32_t best = first.stored(keys::kMaxNum);

  *host.time = "1700000100";
  auto next = nextStart(first, host);
  SceneDriver& g = *next;
  g.boot();
  g.advance(1.9);
  EXPECT_TRUE(g.world.http->sent().empty()) << "nothing during the splash";
  ASSERT_TRUE(g.waitFor<MainActivity>());
  ASSERT_EQ(g.world.http->sent().size(), 1u);
  EXPECT_EQ(g.world.http->sent()[0].url,
            std::string(test::TestWorld::kRankServer) + "/tools/tkxq/setrank.php?imei=dev-1&score=" +
                std::to_string(best) + "&name=Ann&t=1700000100&sign=score-sign");
  g.world.http->reply(0, replyOf(503, R"(~~~~~~{"status":"unavailable"})"));
  g.frames(1);
  ASSERT_EQ(posts(g).size(), 1u) << "the proofs follow the upload's answer, whatever it is";
  EXPECT_EQ(posts(g)[0].body, waiting[0].bytes);
  EXPECT_NE(posts(g)[0].url.find("&t=1700000100&sign=p" + sha256Hex(waiting[0].bytes) + "%401700000100"),
            std::string::npos)
      << posts(g)[0].url;
  g.world.http->replyToLast(kVerified);
  g.frames(1);
  EXPECT_TRUE(kept(g).empty());

  // Back to the menu later: not a start, nothing is posted again.
  auto third = nextStart(g, host);
  third->boot();
  ASSERT_TRUE(third->waitFor<MainActivity>());
  EXPECT_TRUE(third->world.http->sent().empty()) << "an empty outbox sends nothing at the start";
}

TEST(ProofOutbox, AKeptProofGoesAgainAfterTheNextGameWhichNeverRecordsTheOutbox) {
  SigningHost host;
  auto down = gameWhileTheServerIsDown(host);
  SceneDriver& first = *down;
  const std::vector<KeptProof> waiting = kept(first);
  ASSERT_EQ(waiting.size(), 1u);

  // The next run starts with the server still down, and plays a game: its first new best of a
  // player who never gave a name (the name box opens).
  auto next = nextStart(first, host);
  SceneDriver& g = *next;
  g.settings().setInt(keys::kIsTian, 0);
  answerWith(g, kDown, kDown);
  finishGame(g, 900);
  const GameProof& proof = *g.game()->finishedProof();
  EXPECT_EQ(proof.settings.count(keys::kProofOutbox), 0u) << "the outbox is the device's, never the game's";
  const std::string second = encodeProof(proof);
  g.frames(3);
  ASSERT_EQ(kept(g).size(), 2u);
  EXPECT_EQ(kept(g)[1].bytes, second) << "oldest first";

  // The server comes back, and the name's upload is answered: both proofs go.
  answerWith(g, kUploadOk, kVerified);
  g.director().typeText("Bo");
  g.frames(1);
  g.game()->UpRank();
  g.frames(3);
  std::vector<std::string> bodies;
  for (const auto& p : posts(g)) bodies.push_back(p.body);
  // At the start (server down): the first proof; after the game: both; after the name: both.
  EXPECT_EQ(bodies, (std::vector<std::string>{waiting[0].bytes, waiting[0].bytes, second, waiting[0].bytes, second}));
  EXPECT_TRUE(kept(g).empty());
}

// The game ends, its upload is answered and its proof posted: the post waits for its answer.
void endWithThePostWaiting(SceneDriver& g) {
  SigningHost().install(g.host());
  finishGame(g);
  g.world.http->reply(indexOf(g, isUpload), kUploadOk);
  g.frames(1);
  ASSERT_EQ(posts(g).size(), 1u);
}

TEST(ProofOutbox, AProofWaitingForItsAnswerIsNotPostedAgain) {
  SceneDriver g;  // no name yet: the name's upload follows the game's
  endWithThePostWaiting(g);
  // The name's upload is answered while the post waits.
  g.director().typeText("Bo");
  g.frames(1);
  g.game()->UpRank();
  g.world.http->replyToLast(kUploadOk);
  g.frames(1);
  ASSERT_EQ(gameRequests(g).size(), 3u);
  EXPECT_EQ(posts(g).size(), 1u) << "in flight: not posted a second time";
  EXPECT_TRUE(g.world.http->waiting(indexOf(g, isPost)));
}

TEST(ProofOutbox, APostCancelledByLeavingTheResultScreenLeavesTheProofKeptForTheNextGame) {
  SceneDriver g(named);
  endWithThePostWaiting(g);
  const std::string first = posts(g)[0].body;
  // Play again before the server answers: the old scene's requests end with it.
  ASSERT_TRUE(g.pressMenuItem("button/playAgain.png"));
  g.advance(0.6);
  EXPECT_FALSE(g.world.http->waiting(indexOf(g, isPost)));
  ASSERT_EQ(kept(g).size(), 1u);
  EXPECT_EQ(kept(g)[0].bytes, first);

  // The new game (the play-again scene, already counting down) ends with the server answering.
  answerWith(g, kUploadOk, kVerified);
  ASSERT_NE(g.game(), nullptr);
  g.advance(3.3);
  g.setBoard(
      {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
  g.frames(240 - 30 + 3);
  ASSERT_EQ(g.game()->probe().gameState, Over);
  ASSERT_EQ(posts(g).size(), 3u);
  EXPECT_EQ(posts(g)[1].body, first) << "oldest first";
  EXPECT_EQ(posts(g)[2].body, encodeProof(*g.game()->finishedProof()));
  EXPECT_TRUE(kept(g).empty());
}

TEST(ProofOutbox, FiveAreKeptTheOldestGoingFirstAndNoneOlderThanSevenDays) {
  const int64_t week = kKeptSeconds;
  struct Case {
    const char* what;
    std::vector<int64_t> keptAt;     // already in the outbox, oldest first
    std::vector<size_t> stillKept;   // of those, after a game, before the game's own
  };
  const Case cases[] = {
      {"five kept: the sixth drops the oldest", {kNow - 50, kNow - 40, kNow - 30, kNow - 20, kNow - 10}, {1, 2, 3, 4}},
      {"one just a week old stays, one older goes", {kNow - week - 1, kNow - week}, {1}},
      {"four kept: room for the fifth", {kNow - 40, kNow - 30, kNow - 20, kNow - 10}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KeptProof> before;
    for (int64_t at : c.keptAt) before.push_back({at, "proof kept at " + std::to_string(at)});
    SceneDriver g([&](SettingsStore& s) {
      named(s);
      s.setString(keys::kProofOutbox, writeOutboxText(before));
    });
    SigningHost host;
    host.install(g.host());
    answerWith(g, kDown, kDown);
    finishGame(g);
    std::vector<KeptProof> expected;
    for (size_t i : c.stillKept) expected.push_back(before[i]);
    expected.push_back({kNow, encodeProof(*g.game()->finishedProof())});
    g.frames(3);
    EXPECT_EQ(kept(g), expected);
  }
}

TEST(ProofOutbox, ADamagedOutboxIsDroppedAndTheGameGoesOn) {
  const std::string good = writeOutboxText({{kNow, "abc"}});
  const std::string cases[] = {
      "not an outbox at all",
      "pobbly-outbox 2\n1700000000 YWJj\n",  // a later format
      good.substr(0, good.size() - 1),       // cut before its last newline
      "pobbly-outbox 1\n1700000000 YWJ*\n",  // not base64
      "pobbly-outbox 1\n1700000000 YWJ=\n",  // base64 with bits left over
      "pobbly-outbox 1\n-5 YWJj\n",
      "pobbly-outbox 1\n17x YWJj\n",
      "pobbly-outbox 1\n1700000000\n",
      "pobbly-outbox 1\n1700000000 \n",  // a proof of no bytes
      "pobbly-outbox 1\n99999999999999999999 YWJj\n",
      "pobbly-outbox 1\n1 YWJj\n2 YWJj\n3 YWJj\n4 YWJj\n5 YWJj\n6 YWJj\n",  // six
      "pobbly-outbox 1\n1 " + std::string(100 * 1024, 'A') + "\n",       // over the server's bound
      "pobbly-outbox 1\n" + std::string(1 << 20, '\n'),                  // longer than five proofs make
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    SceneDriver g([&](SettingsStore& s) {
      named(s);
      s.setString(keys::kProofOutbox, text);
    });
    SigningHost host;
    host.install(g.host());
    g.boot();
    ASSERT_TRUE(g.waitFor<MainActivity>());
    EXPECT_TRUE(g.world.http->sent().empty());
    EXPECT_EQ(g.settings().getString(keys::kProofOutbox, "?"), "") << "dropped, for good";
    EXPECT_NE(std::find(g.world.log->lines.begin(), g.world.log->lines.end(),
                        "proof outbox: damaged; its proofs are dropped"),
              g.world.log->lines.end());
  }
  // After a damaged outbox the next game keeps and posts its own proof as ever.
  SceneDriver g([](SettingsStore& s) {
    named(s);
    s.setString(keys::kProofOutbox, "pobbly-outbox 1\ngarbage\n");
  });
  SigningHost host;
  host.install(g.host());
  answerWith(g, kUploadOk, kVerified);
  finishGame(g);
  g.frames(3);
  EXPECT_EQ(posts(g).size(), 1u);
  EXPECT_TRUE(kept(g).empty());
}

TEST(ProofOutbox, ABuildThatSignsNoProofsKeepsAndSendsNone) {
  SceneDriver g(named);
  SigningHost host;
  host.install(g.host(), /*signsProofs=*/false);
  answerWith(g, kUploadOk, kVerified);
  finishGame(g);
  g.frames(3);
  EXPECT_TRUE(posts(g).empty());
  EXPECT_EQ(g.settings().values().count(keys::kProofOutbox), 0u);
  EXPECT_NE(std::find(g.world.log->lines.begin(), g.world.log->lines.end(), "proof: the host signs no proofs; not sent"),
            g.world.log->lines.end());
}

TEST(ProofOutbox, TheStoredTextKeepsAnyBytesUpToTheServersBound) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::vector<KeptProof> proofs{{0, all}, {1, std::string(1, '\0')}, {kNow, std::string(ProofBounds{}.maxCompressedBytes, '\xff')}};
  const std::string text = writeOutboxText(proofs);
  EXPECT_TRUE(text.starts_with("pobbly-outbox 1\n0 AAECAw"));
  EXPECT_EQ(readOutboxText(text), proofs);
  EXPECT_EQ(writeOutboxText({}), "");
  EXPECT_EQ(readOutboxText(""), std::vector<KeptProof>{});
}

}  // namespace
}  // namespace pobbly
