// The desktop program's bot against the real server: `pobbly --headless --autoplay --games N
// --rank-server URL` plays its games, uploads each score and posts each proof, and the board
// keeps the bot's best score, verified, under the server's default limits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "server/tests/support/processes.h"

namespace rankd::test {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

nlohmann::json entryOf(HttpClient& client, const std::string& name) {
  auto page = nlohmann::json::parse(client.get("/api/top?limit=100").body, nullptr, false);
  if (!page.is_object()) return nullptr;
  for (auto& e : page["entries"])
    if (e["name"] == name) return e;
  return nullptr;
}

TEST(BotProgram, AutoplayAgainstARealServerPutsItsBestScoreOnTheBoardVerified) {
  TempDir dir;
  RankServer server(dir, ServerOptions{"sqlite", {}});
  server.start();
  Child bot;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  bot.start({POBBLY_PROGRAM, "--headless", "--autoplay", "--games", "3", "--seed", "3", "--skip-guide",
             "--rank-server", url},
            dir.file("bot.out"), dir.file("bot.err"),
            {"POBBLY_SIGN_KEY=" + server.key(), "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"});
  std::optional<int> status = bot.wait(120);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << readAll(dir.file("bot.err"));

  // Its games' scores, from its lines "game N: score S, ...".
  const std::string out = readAll(dir.file("bot.out"));
  std::regex line(R"(game \d+: score (\d+),)");
  int64_t best = -1;
  int games = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it, ++games)
    best = std::max<int64_t>(best, std::stoll((*it)[1]));
  ASSERT_EQ(games, 3) << out;

  // The proofs are played again on the server's workers; the best one marks the score.
  HttpClient client = server.client();
  nlohmann::json entry;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    entry = entryOf(client, "bot");
    if (entry.is_object() && entry["score"] == best && entry["verified"] == true) break;
  }
  ASSERT_TRUE(entry.is_object()) << server.accessLog() << server.errors();
  EXPECT_EQ(entry["score"], best);
  EXPECT_EQ(entry["verified"], true) << server.errors();

  // Every upload and proof was taken: none refused as stale, from the future or unsigned (the
  // server is stopped first, which writes out the last lines of its access log).
  std::optional<int> stopped = server.terminate();
  ASSERT_TRUE(stopped && WIFEXITED(*stopped) && WEXITSTATUS(*stopped) == 0) << server.errors();
  const std::string log = server.accessLog();
  int uploads = 0, proofs = 0;
  std::istringstream lines(log);
  for (std::string l; std::getline(lines, l);) {
    auto request = nlohmann::json::parse(l, nullptr, false);
    ASSERT_TRUE(request.is_object()) << l;
    const std::string path = request.value("path", "");
    if (path != "/tools/tkxq/setrank.php" && path != "/api/proof") continue;
    (path == "/api/proof" ? proofs : uploads) += 1;
    EXPECT_EQ(request["status"], 200) << l;
  }
  EXPECT_EQ(uploads, 3) << log;
  // A proof whose verdict has not come back when the bot starts its next game is posted again
  // after that game (the reply to the replaced scene is dropped), so a slow server sees more.
  EXPECT_GE(proofs, 3) << log;
}

}  // namespace
}  // namespace rankd::test
