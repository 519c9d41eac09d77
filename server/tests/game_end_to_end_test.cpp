// The game against the real rank server on loopback: a game ends with a new best score, the
// player enters a name, the score goes up under it, and the main menu's rank board shows that
// name in place 1 with the score.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/backend/desktop/curl_http_client.h"
#include "engine/render/text_label.h"
#include "engine/ui/scroll_view.h"
#include "game/menu/main_activity.h"
#include "game/menu/rank_board_constants.h"
#include "game/scene_kit/game_services.h"
#include "host/desktop/window/desktop_host.h"
#include "server/tests/support/processes.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;

// Runs frames at about the real pace until done holds, for up to limit.
template <class F>
bool playUntil(SceneDriver& g, F done, std::chrono::seconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g.frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::string> rowTexts(MainActivity& m, int place) {
  std::vector<std::string> out;
  auto* view = dynamic_cast<ScrollView*>(m.getChildByTag(rankboard::kTagView));
  if (!view || !view->container() || view->container()->children().size() < static_cast<size_t>(place)) return out;
  for (auto& c : view->container()->children()[place - 1]->children())
    if (auto* t = dynamic_cast<TextLabel*>(c.get())) out.push_back(t->string());
  return out;
}

TEST(GameEndToEnd, ANameEnteredAfterANewBestIsInPlaceOneOfTheRankBoard) {
  rankd::test::TempDir dir;
  rankd::test::RankServer server(dir, {.store = "sqlite", .extra = {}});
  server.start();

  SceneDriver g([](SettingsStore& s) { s.setInt(keys::kJiaocheng, 20); });
  // The host's part as on the desktop: a device identifier, the real time, signatures with the
  // server's key.
  std::string data = dir.file("game");
  std::filesystem::create_directories(data);
  std::ofstream(data + "/" + DesktopHost::kSignKeyFile) << server.key();
  const char* envKey = std::getenv("POBBLY_SIGN_KEY");
  std::string savedKey = envKey ? envKey : "";
  unsetenv("POBBLY_SIGN_KEY");
  g.clock().set(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  DesktopHost host(data, g.clock(), *g.world.log);
  host.install(g.host());
  g.director().services().http = std::make_unique<CurlHttpClient>();
  gameServices(g.director()).rankServer = "http://127.0.0.1:" + std::to_string(server.port());

  // A game: one pair popped for 400 points, then a tile in the top row ends it at the next rise.
  g.startPlaying();
  ASSERT_NE(g.game(), nullptr);
  g.holdRows();
  g.setBoard(
      {"3.......", "........", "........", "........", "........", "........", "........", "........", "11......"});
  g.tap(SceneDriver::cell(0, 0));
  g.advance(2);
  g.game()->gameOver();
  ASSERT_EQ(g.game()->probe().nameEntryOpen, 1);
  const int32_t best = g.stored(keys::kMaxNum);
  EXPECT_EQ(best, 400);
  // The game's end sends its upload under the name held so far; a player takes longer to type
  // than it takes to answer, so the name's upload comes after it, as the server keeps the newest.
  ASSERT_TRUE(playUntil(g, [&] { return g.director().http().inFlight() == 0; })) << "the game's upload answered";

  g.director().typeText("小明");
  g.frames(1);
  ASSERT_TRUE(g.pressMenuItem("button/yyy1.png"));
  ASSERT_TRUE(playUntil(g, [&] { return g.director().http().inFlight() == 0; })) << "both uploads answered";

  ASSERT_TRUE(g.pressMenuItem("button/backMain.png"));
  ASSERT_TRUE(g.waitFor<MainActivity>());
  MainActivity* m = g.layer<MainActivity>();
  ASSERT_TRUE(g.pressMenuItem("UI/rank.png"));
  ASSERT_TRUE(playUntil(
      g, [&] { return m->getChildByTag(rankboard::kTagView) || m->getChildByTag(rankboard::kTagNetworkError); }));
  EXPECT_EQ(m->getChildByTag(rankboard::kTagNetworkError), nullptr) << server.errors();
  EXPECT_EQ(rowTexts(*m, 1), (std::vector<std::string>{"小明", std::to_string(best)}));
  EXPECT_EQ(m->myRank, 1);
  if (envKey) setenv("POBBLY_SIGN_KEY", savedKey.c_str(), 1);
}

}  // namespace
}  // namespace pobbly
