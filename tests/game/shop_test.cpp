// The prop shop: its gate in each scene, its panel, the three purchases at their prices, the
// treasure chest's bonus status, and what closing gives back to the game.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/menu/main_activity.h"
#include "game/menu/menu_constants.h"
#include "game/shop/bonus_status.h"
#include "game/shop/prop_shop.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// The tests open the shop in two ways: a tap here goes through the touch path, while a direct call
// of ShangChengCallback reaches the gate even in states where a tap might not.
constexpr Vec2 kShopButton{400, 45};

// The panel's buttons in their order: first (chest or inert), ice, bomb, air strike, close.
std::vector<MenuItem*> shopButtons(Node* panel) {
  // With no panel the list is empty, so a caller's at() throws and fails the test instead of
  // following a null pointer.
  if (!panel) return {};
  // The first Menu among the children is taken, so the indices used below hold only while the
  // panel's buttons sit together in that menu, in this order.
  for (auto& c : panel->children())
    if (auto* menu = dynamic_cast<Menu*>(c.get())) return menu->items();
  return {};
}

// A missing parent or label gives "(none)", which matches no expected count, so the comparison
// fails with a readable text.
std::string labelText(Node* parent, int tag) {
  Node* n = parent ? parent->getChildByTag(tag) : nullptr;
  return n ? n->shows() : "(none)";
}

// One prop on sale: button is its index in shopButtons, countTag finds its count label in the
// panel, and countAt is where that label must be after a purchase.
struct Offer {
  int button;
  const char* key;
  int32_t price;
  int countTag;
  Vec2 countAt;
};
constexpr Offer kOffers[] = {
    {1, keys::kFreezeCount, 150, 100, {92.5f, 381}},
    {2, keys::kBombCount, 300, 103, {92.5f, 286}},
    {3, keys::kAirCount, 600, 104, {92.5f, 191}},
};

// Each prop is tried with exactly its price and with one coin less. For the bomb, 300 coins leave
// 0 and a count of 11, while 299 stay 299, the count stays 10 and the shop closes.
TEST(GameShop, EachPropSellsAtItsPriceAndOneCoinLessClosesTheShop) {
  for (const Offer& o : kOffers) {
    for (int32_t coins : {o.price, o.price - 1}) {
      SCOPED_TRACE(std::string(o.key) + " with " + std::to_string(coins) + " coins");
      SceneDriver g;
      g.startPlaying();
      g.holdRows();
      NewGameView& v = *g.game();
      g.settings().setInt(keys::kJinb, coins);
      g.tap(kShopButton);
      ASSERT_EQ(v.probe().gameState, ShopOpen);
      Node* panel = v.getChildByTag(kTagShopPanel);
      ASSERT_NE(panel, nullptr);
      // No prop count is stored by this test, so the 10 is what a fresh game begins with.
      EXPECT_EQ(labelText(panel, o.countTag), "10");
      g.tap(worldCentreOf(*shopButtons(panel).at(o.button)));
      if (coins == o.price) {
        EXPECT_EQ(g.stored(keys::kJinb, 500), 0);
        EXPECT_EQ(g.stored(o.key, 10), 11) << "exactly one more";
        EXPECT_EQ(labelText(panel, o.countTag), "11") << "the panel's count changes at once";
        // The label is looked up by its tag again, so the check holds whether the purchase changes
        // the label or puts a new one in its place.
        EXPECT_EQ(panel->getChildByTag(o.countTag)->position(), o.countAt);
        EXPECT_EQ(labelText(v.controlPanel(), kTagCoinBalance), "0");
        EXPECT_EQ(v.controlPanel()->getChildByTag(kTagCoinBalance)->position(), kCoinLabelAt);
        EXPECT_EQ(v.controlPanel()->getChildByTag(kTagCoinBalance)->zOrder(), 1);
        EXPECT_EQ(g.effects().back(), "music/buydaojv.mp3");
        EXPECT_EQ(v.probe().gameState, ShopOpen) << "the shop stays open";
        EXPECT_TRUE(g.settings().dirtyKeys().empty()) << "flushed";
      } else {
        // The shop has closed on this path, so panel may point at a removed node: it is not used
        // here, and the check below asks the scene for it again.
        EXPECT_EQ(g.stored(keys::kJinb, 500), coins);
        EXPECT_EQ(g.stored(o.key, 10), 10);
        EXPECT_EQ(v.getChildByTag(kTagShopPanel), nullptr) << "the shop closed";
        EXPECT_EQ(v.probe().gameState, Playing);
      }
    }
  }
}

// Status 0 must show no picture, and 1 to 5 each their own. The status is stored before the game
// starts, the bomb count only afterwards.
TEST(GameShop, ThePanelFadesInWithTheInertFirstButtonTheCountsAndTheStatusHeld) {
  for (int32_t status = 0; status <= 5; ++status) {
    SCOPED_TRACE(status);
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kZhuangtai, status); });
    g.startPlaying();
    NewGameView& v = *g.game();
    // Stored after the scene has started, so the 4 expected below shows that the panel takes the
    // count as it stands when the shop opens.
    g.settings().setInt(keys::kBombCount, 4);
    g.tap(kShopButton);
    Node* panel = v.getChildByTag(kTagShopPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->position(), Vec2(240, 427));
    EXPECT_EQ(panel->zOrder(), 1000);
    EXPECT_LT(panel->opacity(), 255) << "fading in";
    std::vector<MenuItem*> buttons = shopButtons(panel);
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0]->position(), Vec2(340, 450));
    EXPECT_EQ(buttons[1]->position(), Vec2(340, 360));
    EXPECT_EQ(buttons[4]->position(), Vec2(400, 590));
    EXPECT_EQ(labelText(panel, 103), "4");
    Node* picture = panel->getChildByTag(105);
    if (status == 0) {
      EXPECT_EQ(picture, nullptr);
    } else {
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->shows(), shop::statusPicture(status));
      EXPECT_EQ(picture->position(), Vec2(195, 425));
    }
    // The fade must be over within 0.3 s, and the first button is then tried on a fully shown
    // panel.
    g.advance(0.3);
    EXPECT_EQ(panel->opacity(), 255);

    int32_t coins = g.stored(keys::kJinb, 500);
    g.tap(worldCentreOf(*buttons[0]));
    EXPECT_EQ(g.stored(keys::kJinb, 500), coins) << "the first button sells nothing here";
    EXPECT_EQ(g.stored(keys::kZhuangtai), status);
    EXPECT_NE(v.getChildByTag(kTagShopPanel), nullptr);
  }
}

// The guide's gate lies between steps 9 and 10: 9 keeps the shop shut, 10 and 20 let it open. A
// refused call must also leave the game state as it was.
TEST(GameShop, OpensOnlyInPlayAndFromTheEndOfTheGuide) {
  struct Case {
    const char* what;
    int32_t guideStep;
    std::function<void(SceneDriver&)> before;
    bool opens;
  };
  const Case cases[] = {
      {"in play", 20, [](SceneDriver&) {}, true},
      {"in super mode", 20, [](SceneDriver& g) { g.game()->setGameState(Super); }, true},
      {"guide complete at 10", 10, [](SceneDriver&) {}, true},
      {"during the countdown", 20, [](SceneDriver& g) { g.game()->setGameState(Starting); }, false},
      {"behind the quit prompt", 20, [](SceneDriver& g) { g.backKey(); }, false},
      {"after the game", 20, [](SceneDriver& g) { g.game()->setGameState(Over); }, false},
      {"during the guide", 9, [](SceneDriver&) {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, k.guideStep); });
    g.startPlaying();
    k.before(g);
    // Read after before() has run, so a refusal is compared with the state that the case set up.
    int32_t state = g.game()->probe().gameState;
    g.game()->ShangChengCallback();
    EXPECT_EQ(g.game()->getChildByTag(kTagShopPanel) != nullptr, k.opens);
    EXPECT_EQ(g.game()->probe().gameState, k.opens ? ShopOpen : state);
  }
  SceneDriver g;
  g.startPlaying();
  g.tap(kShopButton);
  g.game()->ShangChengCallback();
  int panels = 0;
  // Counted by hand because getChildByTag returns a single node and could not tell two panels from
  // one.
  for (auto& c : g.game()->children()) panels += c->tag() == kTagShopPanel;
  EXPECT_EQ(panels, 1) << "an open shop does not open twice";
}

TEST(GameShop, CoinsPendingStandStillWhileOpenAndAreCreditedAfterClosingInSuperMode) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  g.setBoard({"0000000.", "1......."});
  v.setCounts({.superProgress = 80});
  g.tap(SceneDriver::cell(0, 1));  // 7 tiles: super mode and 10 coins to credit
  ASSERT_EQ(v.probe().gameState, Super);
  g.frames(3);
  g.tap(kShopButton);
  ASSERT_EQ(v.probe().gameState, ShopOpen);
  int32_t coins = g.stored(keys::kJinb, 500);
  // The three frames above may already have credited some of the 10 coins, so balance and
  // remainder are both read here. Only their sum is relied on later; a remainder of zero would
  // make the standstill check prove nothing.
  int32_t pending = v.probe().pendingCoins;
  ASSERT_GT(pending, 0);
  g.advance(10.0);
  EXPECT_EQ(g.stored(keys::kJinb, 500), coins) << "no coin is credited while the shop is open";
  EXPECT_EQ(v.probe().pendingCoins, pending);
  EXPECT_NE(v.getChildByTag(kTagSuperAnimation), nullptr) << "the super-mode timer stands still";

  g.tap(worldCentreOf(*shopButtons(v.getChildByTag(kTagShopPanel)).at(4)));
  EXPECT_EQ(v.getChildByTag(kTagShopPanel), nullptr);
  EXPECT_EQ(v.probe().gameState, Playing) << "closing ends super mode";
  EXPECT_FALSE(v.isPaused());
  // The coins must come in at no less than one a frame; the extra frame leaves room for the ticker
  // to update the counts and stop. With 8 pending, that is 9 frames.
  g.frames(pending + 1);
  EXPECT_EQ(g.stored(keys::kJinb, 500), coins + pending) << "the ticker goes on from where it stood";
  EXPECT_FALSE(v.isScheduled("UpDaoJvCount")) << "the counts were brought up to date and it stopped";
}

TEST(GameShop, ARiseUnderWayWaitsBehindTheOpenShop) {
  SceneDriver g;
  g.startFirstRise();
  NewGameView& v = *g.game();
  ASSERT_EQ(v.probe().riseCount, 1);
  v.ShangChengCallback();
  // Two seconds would be ample for the rise, which settles within 0.5 s once the shop is closed
  // below. The tile tagged 1 must still be at (0, 0) here and be found at (0, 1) afterwards.
  g.advance(2.0);
  EXPECT_EQ(v.probe().gameState, ShopOpen);
  EXPECT_EQ(v.tileAt(0, 0)->tag(), 1) << "the rise has not settled";
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_EQ(v.probe().touchActive, 0) << "the board takes no touch under the shop";
  v.GuanBiSHangChengCallcback();
  g.advance(0.5);
  EXPECT_EQ(v.tileAt(0, 1)->tag(), 1) << "it settles once play goes on";
}

TEST(GameShop, APropButtonWithNoneLeftOpensTheShop) {
  // All three counts are zero in every round, so the test need not know which button uses which
  // prop.
  for (Vec2 button : {Vec2{60, 110}, Vec2{205, 110}, Vec2{345, 110}}) {
    SceneDriver g([](SettingsStore& s) {
      s.setInt(keys::kBombCount, 0);
      s.setInt(keys::kAirCount, 0);
      s.setInt(keys::kFreezeCount, 0);
    });
    g.startPlaying();
    g.tap(button);
    EXPECT_NE(g.game()->getChildByTag(kTagShopPanel), nullptr) << button.x;
    EXPECT_EQ(g.game()->probe().gameState, ShopOpen);
  }
}

// The main menu with its shop open, on an installation past the guide.
struct MenuShop {
  // The settings are stored before boot, so the menu starts with them. The checks are EXPECT
  // because gtest's ASSERT macros return from the function, which a constructor does not allow.
  explicit MenuShop(int32_t coins, int32_t status = 0) {
    g.settings().setInt(keys::kJiaocheng, 20);
    g.settings().setInt(keys::kJinb, coins);
    g.settings().setInt(keys::kZhuangtai, status);
    g.boot();
    EXPECT_TRUE(g.waitFor<MainActivity>());
    layer = g.layer<MainActivity>();
    g.frames(1);
    EXPECT_TRUE(g.pressMenuItem("UI/market.png"));
  }
  // Looked up on each call, so it gives null once the shop has closed rather than an old pointer.
  Node* panel() { return layer->getChildByTag(menu::kTagShopPanel); }
  SceneDriver g;
  MainActivity* layer = nullptr;
};

// Of twenty draws, 1 to 5 give status 1, 6 to 10 status 2, 11 to 14 status 3, 15 alone status 4,
// and 16 to 20 status 5: 25, 25, 20, 5 and 25 percent.
TEST(ChestDraws, TwentyDrawsMapToTheFiveStatusesByTheirOdds) {
  std::vector<int32_t> statuses;
  for (int32_t r = 1; r <= 20; ++r) statuses.push_back(shop::statusForDraw(r));
  EXPECT_EQ(statuses, (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 5, 5, 5, 5, 5}));
}

TEST(MenuShop, TheMainMenuLayoutSellsTheChestAndShowsDoubleCoinsHigher) {
  MenuShop m(500, 5);
  std::vector<MenuItem*> buttons = shopButtons(m.panel());
  ASSERT_EQ(buttons.size(), 5u);
  EXPECT_EQ(buttons[0]->position(), Vec2(340, 460));
  EXPECT_EQ(buttons[1]->position(), Vec2(340, 365));
  ASSERT_NE(m.panel()->getChildByTag(105), nullptr);
  // Status 5 held when the shop opens sits at 440, but a status just drawn from a chest sits at
  // 435, even if it is 5.
  EXPECT_EQ(m.panel()->getChildByTag(105)->position(), Vec2(195, 440));
  EXPECT_EQ(m.layer->isMenuActive(), 0);
  m.g.tap(worldCentreOf(*buttons[2]));  // a bomb
  EXPECT_EQ(m.g.stored(keys::kJinb, 500), 200);
  EXPECT_EQ(labelText(m.layer->getChildByTag(101), 102), "200");
  EXPECT_EQ(m.layer->getChildByTag(101)->getChildByTag(102)->position(), Vec2(200, 22));
  m.g.tap(worldCentreOf(*buttons[4]));
  EXPECT_EQ(m.panel(), nullptr);
  EXPECT_EQ(m.layer->isMenuActive(), 1);
}

TEST(MenuShop, AChestCostsTwoHundredAndDrawsTheSameStatusWithinOneSecond) {
  for (int32_t coins : {200, 199}) {
    // Starting from status 3 means a picture is already up, so the draw has one to replace, and a
    // refused purchase has a status to keep.
    MenuShop m(coins, 3);
    m.layer->shop().BUYRandom();
    if (coins == 199) {
      EXPECT_EQ(m.panel(), nullptr) << "the shop closes";
      EXPECT_EQ(m.g.stored(keys::kZhuangtai), 3);
      EXPECT_EQ(m.g.stored(keys::kJinb), 199);
      continue;
    }
    EXPECT_EQ(m.g.stored(keys::kJinb), 0);
    EXPECT_EQ(m.g.effects().back(), "music/baoxiang.mp3");
    int32_t first = m.g.stored(keys::kZhuangtai);
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 5);
    int pictures = 0;
    for (auto& c : m.panel()->children()) pictures += c->tag() == 105;
    EXPECT_EQ(pictures, 1) << "the new picture replaces the old one";
    EXPECT_EQ(m.panel()->getChildByTag(105)->shows(), shop::statusPicture(first));
    EXPECT_EQ(m.panel()->getChildByTag(105)->position(), Vec2(195, 435)) << "every drawn status, 5 too";
  }
  // Two chests in one second of the clock, and chests over many seconds.
  MenuShop m(1000000);
  std::set<int32_t> seen;
  for (int second = 0; second < 200; ++second) {
    m.g.clock().set(1700000000 + second);
    m.layer->shop().BUYRandom();
    int32_t a = m.g.stored(keys::kZhuangtai);
    m.layer->shop().BUYRandom();
    // The second chest must repeat the first, as the clock has not moved between them: the draw
    // follows the whole second, not the number of purchases.
    EXPECT_EQ(m.g.stored(keys::kZhuangtai), a) << "second " << second;
    seen.insert(a);
  }
  // Status 4 is the rare one, at one draw in twenty, so about ten of the 200 seconds can be
  // expected to give it.
  EXPECT_EQ(seen.size(), 5u) << "over 200 seconds every status is drawn";
}

}  // namespace
}  // namespace pobbly
