// The main menu's rank board: the rank button's gates, the loading box, the board with its ten
// rows and the player's panel, entries kept within one menu visit, the network-error box, and
// replies that come late or never.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/backend/desktop/curl_http_client.h"
#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/render/text_label.h"
#include "engine/ui/scroll_view.h"
#include "game/menu/main_activity.h"
#include "game/menu/rank_board_constants.h"
#include "game/scene_kit/game_services.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace rankboard;

// The menu of a player past the guide, on screen and taking input.
struct Menu {
  SceneDriver g;
  MainActivity* m = nullptr;
  // The default guide value of 20 lies past the rank button's gate, which opens at 10. The extra
  // settings are written before boot, so the menu finds them already in the store when it is
  // built.
  explicit Menu(int32_t guide = 20, std::function<void(SettingsStore&)> more = {})
      : g([guide, more](SettingsStore& s) {
          s.setInt(keys::kJiaocheng, guide);
          if (more) more(s);
        }) {
    g.boot();
    g.waitFor<MainActivity>();
    // The scene owns the layer, so this pointer is good only while the menu is on screen. A test
    // that leaves the menu must not use it afterwards.
    m = g.layer<MainActivity>();
  }
  // Forgets the sounds recorded so far, so that a later look at the effects sees only what this
  // press and the steps after it played. A failed assertion here returns from this helper only;
  // the test itself runs on.
  void press() {
    g.audio().calls.clear();
    ASSERT_TRUE(g.pressMenuItem("UI/rank.png"));
  }
  // Answers the newest request and runs one frame, after which the tests expect the loading box to
  // have given way to the board or the error box.
  void reply(HttpResponse r) {
    g.world.http->replyToLast(std::move(r));
    g.frames(1);
  }
};

// Builds a reply body with its object left open, so that the caller can add a rank: close it with
// "}" or through withRank. With n = 2 it gives
// ~~~~~~{"top10":[{"name":"p1","score":1000},{"name":"p2","score":999}]. The six leading tildes
// belong to a readable reply; a body without them is one of the failures tested below.
std::string top(int n, const std::string& prefix = "p", int32_t best = 1000) {
  std::string s = R"(~~~~~~{"top10":[)";
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string(R"({"name":")") + prefix + std::to_string(i + 1) + R"(","score":)" +
         std::to_string(best - i) + "}";
  return s + "]";
}
std::string withRank(std::string body, int myRank) { return body + ",\"myrank\":" + std::to_string(myRank) + "}"; }

// The texts of a node's text labels, in order.
std::vector<std::string> texts(Node& n) {
  std::vector<std::string> out;
  for (auto& c : n.children())
    if (auto* t = dynamic_cast<TextLabel*>(c.get())) out.push_back(t->string());
  return out;
}
// Looks at direct children only and keeps their order, so the expected lists also fix the order in
// which the pictures were added.
std::vector<std::string> pictures(Node& n) {
  std::vector<std::string> out;
  for (auto& c : n.children())
    if (auto* s = dynamic_cast<Sprite*>(c.get())) out.push_back(s->shows());
  return out;
}
// Finds a row by its index among the container's children, so place 1 must be the first child.
// Places start at 1, and only the upper end is checked; a missing view or too few rows gives null.
Node* row(MainActivity& m, int place) {
  auto* view = dynamic_cast<ScrollView*>(m.getChildByTag(kTagView));
  if (!view || !view->container()) return nullptr;
  auto& rows = view->container()->children();
  return place - 1 < static_cast<int>(rows.size()) ? rows[place - 1].get() : nullptr;
}

TEST(RankBoard, TheRankButtonWaitsForTheGuideToBeComplete) {
  // The last guide value that keeps the button shut and the first that opens it. A shut button
  // must leave no trace: no box, no request, no click sound, and a menu still taking input.
  for (int32_t guide : {9, 10}) {
    Menu w(guide);
    w.press();
    const bool opens = guide >= 10;
    EXPECT_EQ(w.m->getChildByTag(kTagLoading) != nullptr, opens) << guide;
    EXPECT_EQ(w.g.world.http->sent().size(), opens ? 1u : 0u) << guide;
    EXPECT_EQ(w.g.effects(), opens ? std::vector<std::string>{"music/click.mp3"} : std::vector<std::string>{}) << guide;
    EXPECT_EQ(w.m->isMenuActive(), opens ? 0 : 1) << guide;
  }
}

TEST(RankBoard, TheLoadingBoxSpinsUntilTheReplyThenTheBoardAndThePanelShow) {
  Menu w(20, [](SettingsStore& s) {
    s.setString(keys::kName, "小明");
    s.setInt(keys::kMaxNum, 4200);
  });
  w.press();
  EXPECT_EQ(w.g.world.http->sent()[0].url,
            std::string(test::TestWorld::kRankServer) + "/tools/tkxq/getrank.php?imei=&t=&sign=");
  Node* loading = w.m->getChildByTag(kTagLoading);
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->zOrder(), kZLoading);
  ASSERT_EQ(loading->children().size(), 2u);
  Sprite* spinner = dynamic_cast<Sprite*>(loading->children()[1].get());
  ASSERT_NE(spinner, nullptr);
  EXPECT_FLOAT_EQ(spinner->scale(), 0.35f);
  std::string before = spinner->shows();
  // Six frames at 60 a second make the 0.1 s of one turn.
  w.g.frames(6);
  EXPECT_NE(spinner->shows(), before) << "the spinner turns every 0.1 s";

  // Two entries leave rows 3 to 10 unfilled, and rank 17 puts the player outside the ten listed
  // places, so one reply covers both cases.
  w.reply(RecordingHttpClient::ok(withRank(top(2), 17)));
  EXPECT_EQ(w.m->getChildByTag(kTagLoading), nullptr);
  Node* bg = w.m->getChildByTag(kTagBoard);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->position(), Vec2(240, 395));
  auto* view = dynamic_cast<ScrollView*>(w.m->getChildByTag(kTagView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->position(), Vec2(0, 130));
  EXPECT_EQ(view->contentOffset(), Vec2(0, -400)) << "opened at the top: place 1 uppermost";
  EXPECT_EQ(view->direction(), ScrollDirection::Vertical);
  EXPECT_FALSE(view->isBounceable());
  ASSERT_EQ(view->container()->children().size(), 10u);
  for (int p = 1; p <= 10; ++p) {
    Node* r = row(*w.m, p);
    ASSERT_NE(r, nullptr);
    // Rows go down in steps of 77 from 860, which puts place 10 at 860 - 693 = 167.
    EXPECT_EQ(r->position(), Vec2(240, 860 - 77.0f * (p - 1))) << p;
  }
  EXPECT_EQ(texts(*row(*w.m, 1)), (std::vector<std::string>{"p1", "1000"}));
  EXPECT_EQ(texts(*row(*w.m, 2)), (std::vector<std::string>{"p2", "999"}));
  EXPECT_EQ(texts(*row(*w.m, 3)), (std::vector<std::string>{"", "0"})) << "a row no reply has filled";
  Node* panel = w.m->getChildByTag(kTagPlayerPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(pictures(*panel), (std::vector<std::string>{"UI/tenhou.png", "UI/touxiang.png"}));
  // Name, rank and best score, in that order. The name and score come from the settings, the rank
  // from the reply.
  EXPECT_EQ(texts(*panel), (std::vector<std::string>{"小明", "17", "4200"}));

  w.g.audio().calls.clear();
  ASSERT_TRUE(w.g.pressMenuItem("button/guanbi.png"));
  EXPECT_EQ(w.g.effects(), std::vector<std::string>{"music/click.mp3"});
  // The board, the view and the panel are separate children of the menu, so closing has to remove
  // each of them before the menu takes input again.
  for (int tag : {kTagBoard, kTagView, kTagPlayerPanel}) EXPECT_EQ(w.m->getChildByTag(tag), nullptr) << tag;
  EXPECT_EQ(w.m->isMenuActive(), 1);
}

TEST(RankBoard, MedalsAndNumbersFollowThePlace) {
  // The rows: medals for every place, a digit-strip number for 4 to 9, the "10" picture for 10.
  Menu w;
  w.press();
  w.reply(RecordingHttpClient::ok(top(10) + "}"));
  for (int p = 1; p <= 10; ++p) {
    Node* r = row(*w.m, p);
    ASSERT_NE(r, nullptr);
    std::vector<std::string> shows = pictures(*r);
    ASSERT_FALSE(shows.empty()) << p;
    // The medal must be the row's first sprite, since it is looked up by index.
    EXPECT_EQ(shows[0], rowMedal(p)) << p;
    bool number = std::any_of(r->children().begin(), r->children().end(),
                              [](auto& c) { return dynamic_cast<LabelAtlas*>(c.get()) != nullptr; });
    EXPECT_EQ(number, p >= 4 && p <= 9) << p;
    EXPECT_EQ(std::count(shows.begin(), shows.end(), "UI/10.png"), p == 10 ? 1 : 0) << p;
  }
  // The player's panel.
  struct Case {
    // A value of 0 stands for a reply with no myrank member at all. The other values sit where the
    // picture changes, 10 and 11 being the two sides of the last change. Place 3 has its own
    // picture and a number too, unlike places 1 and 2.
    int myRank;
    std::vector<std::string> pictures;
    bool number;
  } cases[] = {
      {0, {"UI/touxiang.png"}, false},
      {1, {"UI/first.png", "UI/touxiang.png"}, false},
      {2, {"UI/twoth.png", "UI/touxiang.png"}, false},
      {3, {"UI/three.png", "UI/touxiang.png"}, true},
      {10, {"UI/lastthree.png", "UI/touxiang.png"}, true},
      {11, {"UI/tenhou.png", "UI/touxiang.png"}, true},
  };
  for (const Case& c : cases) {
    // Each case gets a new menu, because entries from an earlier reply would otherwise stay in the
    // rows.
    Menu w2;
    w2.press();
    w2.reply(RecordingHttpClient::ok(c.myRank ? withRank(top(1), c.myRank) : top(1) + "}"));
    Node* panel = w2.m->getChildByTag(kTagPlayerPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(pictures(*panel), c.pictures) << c.myRank;
    std::vector<std::string> shown = texts(*panel);
    EXPECT_EQ(shown.size(), c.number ? 3u : 2u) << c.myRank;
    if (c.number) {
      // The rank stands between the name and the score, so it is the second text whenever there
      // are three.
      EXPECT_EQ(shown[1], std::to_string(c.myRank));
    }
    EXPECT_EQ(shown.front(), "Jim") << "the default name";
  }
}

TEST(RankBoard, RowsAShortReplyDoesNotFillKeepWhatTheyShowedInThisMenuVisit) {
  Menu w;
  w.press();
  w.reply(RecordingHttpClient::ok(withRank(top(10, "a", 900), 4)));
  ASSERT_TRUE(w.g.pressMenuItem("button/guanbi.png"));
  // The same menu is opened again, as the kept entries live only as long as one menu visit.
  w.press();
  EXPECT_EQ(w.g.world.http->sent().size(), 2u) << "every opening sends a new query";
  // The first reply set the rank to 4, so a 0 before the second reply arrives can only come from
  // the new query.
  EXPECT_EQ(w.m->myRank, 0) << "the rank is cleared as the query is sent";
  w.reply(RecordingHttpClient::ok(top(5, "b", 500) + "}"));
  for (int p = 1; p <= 10; ++p) {
    const bool fresh = p <= 5;
    // Scores fall by one per place from 500 and 900. Place 5 is therefore b5 with 501 - 5 = 496,
    // and place 6 is still a6 with 901 - 6 = 895.
    std::vector<std::string> want = {(fresh ? "b" : "a") + std::to_string(p), std::to_string((fresh ? 501 : 901) - p)};
    EXPECT_EQ(texts(*row(*w.m, p)), want) << p;
  }
  Node* panel = w.m->getChildByTag(kTagPlayerPanel);
  EXPECT_EQ(pictures(*panel), std::vector<std::string>{"UI/touxiang.png"}) << "no myrank: no place";
}

TEST(RankBoard, AFailedOrUnreadableReplyShowsTheNetworkErrorBoxWhoseOkGivesTheMenuBack) {
  // Three ways to fail: no connection, a well-formed object without the leading tildes, and the
  // tildes followed by JSON that breaks off.
  for (const HttpResponse& r :
       {RecordingHttpClient::failure("Couldn't connect to server"), RecordingHttpClient::ok(R"({"top10":[]})"),
        RecordingHttpClient::ok("~~~~~~{\"top10\":[")}) {
    Menu w;
    w.press();
    w.reply(r);
    EXPECT_EQ(w.m->getChildByTag(kTagLoading), nullptr);
    Node* box = w.m->getChildByTag(kTagNetworkError);
    ASSERT_NE(box, nullptr) << r.body;
    EXPECT_EQ(box->zOrder(), kZNetworkError);
    EXPECT_EQ(w.m->getChildByTag(kTagBoard), nullptr);
    // The error box keeps the menu shut just as the loading box did; pressing its button is what
    // opens it again.
    EXPECT_EQ(w.m->isMenuActive(), 0);
    w.g.audio().calls.clear();
    ASSERT_TRUE(w.g.pressMenuItem("button/yyy1.png"));
    EXPECT_EQ(w.g.effects(), std::vector<std::string>{"music/click.mp3"});
    EXPECT_EQ(w.m->getChildByTag(kTagNetworkError), nullptr);
    EXPECT_EQ(w.m->isMenuActive(), 1);
  }
}

// No address, or a world made without the game's services at all (as a proof's replay is).
TEST(RankBoard, NoRankServerIsANetworkErrorAtTheNextFrame) {
  for (bool withoutGameServices : {false, true}) {
    Menu w;
    if (withoutGameServices)
      w.g.director().services().app.reset();
    else
      gameServices(w.g.director()).rankServer.clear();
    w.press();
    // The error comes with a frame and not from within the press, so one frame has to run before
    // the box is looked for.
    w.g.frames(1);
    EXPECT_NE(w.m->getChildByTag(kTagNetworkError), nullptr) << withoutGameServices;
  }
}

TEST(RankBoard, AReplyAfterTheMenuHasGoneIsDropped) {
  Menu w;
  w.press();
  // A weak pointer lets the test see the menu being freed without keeping it alive. From the scene
  // change on, w.m must not be used.
  std::weak_ptr<Node> menu = w.m->self();
  w.g.openGame(100);
  w.g.frames(2);
  ASSERT_TRUE(menu.expired());
  w.g.world.http->reply(0, RecordingHttpClient::ok(withRank(top(3), 1)));
  w.g.frames(2);  // under the sanitizers: nothing touches the freed menu
  EXPECT_FALSE(w.g.world.http->waiting(0));
}

TEST(RankBoard, AServerThatNeverAnswersIsANetworkErrorWithinTenSecondsWhileFramesRunOn) {
  // Declared before the menu and therefore destroyed after it, so the server outlives the client
  // that talks to it.
  test::LoopbackHttpServer server([](const std::string&) {
    return test::LoopbackHttpServer::Reply{200, "", false, true};
  });
  Menu w;
  // A real client takes the place of the recording one, and the address is changed too, both
  // before the press that sends the query.
  w.g.director().services().http = std::make_unique<CurlHttpClient>();
  gameServices(w.g.director()).rankServer = server.base();
  w.press();
  auto start = std::chrono::steady_clock::now();
  auto slowest = std::chrono::steady_clock::duration::zero();
  // The 12 s cap makes a box that never comes fail the test instead of hanging it.
  while (!w.m->getChildByTag(kTagNetworkError) && std::chrono::steady_clock::now() - start < std::chrono::seconds(12)) {
    auto t = std::chrono::steady_clock::now();
    w.g.frames(1);
    // Only the frame is timed; the sleep below, which keeps the loop near 60 frames a second,
    // stays out of the figure.
    slowest = std::max(slowest, std::chrono::steady_clock::now() - t);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(w.m->getChildByTag(kTagNetworkError), nullptr);
  EXPECT_LT(took, std::chrono::milliseconds(10500));
  EXPECT_GT(took, std::chrono::milliseconds(9000)) << "the whole request may take 10 s";
  EXPECT_LT(slowest, std::chrono::milliseconds(100)) << "a frame waited on the network";
}

}  // namespace
}  // namespace pobbly
