// The desktop program against the real server: a game that ends while the server is stopped
// keeps its proof in the program's data folder (its SQLite settings store); the server starts
// again, and the program's next start uploads the best score and posts the kept proof, which
// the server plays again and marks verified.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/backend/desktop/sqlite_settings_store.h"
#include "engine/backend/headless/headless_backend.h"
#include "game/proof/game_proof.h"
#include "game/rank/proof_outbox.h"
#include "game/store/keys.h"
#include "host/desktop/tools/run_session.h"
#include "server/tests/support/game_requests.h"
#include "server/tests/support/processes.h"
#include "tests/support/bot_games.h"

namespace rankd::test {
namespace {

// The proofs kept in the data folder's settings store, as the next start reads them.
std::vector<pobbly::KeptProof> keptIn(const std::string& dataDir) {
  std::string error;
  auto store = pobbly::SqliteSettingsStore::open((std::filesystem::path(dataDir) / "settings.db").string(), &error);
  if (!store) {
    ADD_FAILURE() << error;
    return {};
  }
  auto kept = pobbly::readOutboxText(store->getString(pobbly::keys::kProofOutbox, ""));
  EXPECT_TRUE(kept) << "the outbox reads";
  return kept.value_or(std::vector<pobbly::KeptProof>{});
}

// Starts the program on the data folder as a player does (the real clock, no bot), past the
// splash into the main menu, and runs at about the real pace until its requests are answered.
std::vector<pobbly::HttpRequest> startOnce(const std::string& rankServer, const std::string& dataDir) {
  pobbly::CommandLine cl;
  cl.headless = true;
  cl.rankServer = rankServer;
  cl.dataDir = dataDir;
  std::string error;
  int code = 0;
  auto session = pobbly::RunSession::open(cl, error, code);
  if (!session) {
    ADD_FAILURE() << error;
    return {};
  }
  pobbly::Director& d = session->director();
  pobbly::HeadlessBackend backend(d, session->application());
  session->beforeLaunch();
  if (!backend.start()) {
    ADD_FAILURE() << "the application did not start";
    return {};
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The splash and its cross-fade take 2.5 s; then the menu's requests go out.
  for (int frame = 0; (frame < 200 || d.http().inFlight() > 0) && std::chrono::steady_clock::now() < until;
       ++frame) {
    backend.runFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(d.http().inFlight(), 0u) << "every request was answered";
  std::vector<pobbly::HttpRequest> sent = d.http().sent();
  d.end();
  return sent;
}

size_t postsIn(const std::vector<pobbly::HttpRequest>& sent) {
  return std::count_if(sent.begin(), sent.end(),
                       [](const auto& r) { return r.url.find("/api/proof?") != std::string::npos; });
}

TEST(ProofResend, AProofKeptWhileTheServerWasStoppedIsPostedOnTheNextStartAndVerifiesTheScore) {
  TempDir dir;
  RankServer server(dir, {"sqlite", {"--rate-device", "0", "--rate-address", "0"}});
  server.start();
  const std::string address = "http://127.0.0.1:" + std::to_string(server.port());
  ASSERT_TRUE(server.terminate());

  // The program signs with the key in its data folder, as scripts/play sets it up.
  const std::string data = dir.file("game");
  std::filesystem::create_directories(data);
  std::ofstream(std::filesystem::path(data) / "sign-key") << server.key() << "\n";
  unsetenv("POBBLY_SIGN_KEY");

  // A bot's game ends with the server stopped: its upload and its proof fail.
  pobbly::test::BotRun bot;
  bot.seed = 5;
  bot.clockAt = now() - 290;  // a game of minutes in seconds ends within the server's window
  bot.rankServer = address;
  bot.dataDir = data;
  bot.settle = std::chrono::seconds(30);
  pobbly::test::BotRunResult run = pobbly::test::playBotGames(bot);
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  ASSERT_EQ(run.inFlight, 0u);
  EXPECT_EQ(postsIn(run.sent), 1u) << "posted once, to a stopped server";
  const std::vector<pobbly::KeptProof> kept = keptIn(data);
  ASSERT_EQ(kept.size(), 1u) << "kept in the data folder";
  EXPECT_EQ(kept[0].bytes, pobbly::encodeProof(run.games[0].proof));

  // The server comes back on its address and board; the program starts again.
  server.start();
  const std::vector<pobbly::HttpRequest> sent = startOnce(address, data);
  ASSERT_EQ(sent.size(), 2u) << "the best score's upload, then the kept proof";
  EXPECT_NE(sent[0].url.find("/setrank.php?"), std::string::npos);
  EXPECT_EQ(sent[1].body, kept[0].bytes);
  EXPECT_TRUE(keptIn(data).empty()) << "the verdict drops it";

  HttpClient client = server.client();
  HttpReply top = client.get("/api/top?limit=10");
  ASSERT_EQ(top.status, 200);
  auto entries = nlohmann::json::parse(top.body)["entries"];
  ASSERT_EQ(entries.size(), 1u) << top.body << server.accessLog();
  EXPECT_EQ(entries[0]["score"], run.games[0].game.score);
  EXPECT_EQ(entries[0]["verified"], true) << server.accessLog() << server.errors();
}

}  // namespace
}  // namespace rankd::test
