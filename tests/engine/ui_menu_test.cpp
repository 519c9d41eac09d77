// Menus and their items: which touch presses which item, when callbacks run, toggles, disabled
// and hidden menus, removal from inside a callback, and items placed on a panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/action.h"
#include "engine/render/animation.h"
#include "engine/render/image_io.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "tests/support/test_world.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

namespace fs = std::filesystem;
using test::TestWorld;

// A folder of small solid pictures, written once per test run and removed at exit.
struct Pictures {
  TempDir temp;
  const fs::path& root = temp.path;
  Pictures() {
    fs::create_directories(root / "button");
    struct Pic {
      const char* path;
      int w, h;
    };
    for (Pic p : {Pic{"button/play.png", 100, 50},
                  {"button/play1.png", 100, 50},
                  {"button/music.png", 60, 60},
                  {"button/music-off.png", 60, 60},
                  {"button/buneng.png", 100, 50},
                  {"button/panel.png", 200, 100},
                  {"button/buttond.png", 300, 300}}) {
      Image img;
      img.width = p.w;
      img.height = p.h;
      img.rgba.assign(static_cast<size_t>(p.w * p.h * 4), 200);
      EXPECT_TRUE(savePng(img, (root / p.path).string())) << p.path;
    }
  }
};

const std::string& picturesRoot() {
  static Pictures pictures;
  static const std::string root = pictures.root.string();
  return root;
}

// A layer below the menus that claims every touch it is offered.
struct BoardLayer : Layer {
  explicit BoardLayer(Director& d) : Layer(d) { setTouchEnabled(true); }
  bool onTouchBegan(const Touch&) override {
    ++began;
    return true;
  }
  int began = 0;
};

// A running scene with the board layer in it; menus go on the scene above it.
struct MenuWorld {
  TestWorld w{picturesRoot()};
  std::shared_ptr<Scene> scene = Scene::create(w.d());
  std::shared_ptr<BoardLayer> board = makeNode<BoardLayer>(w.d());
  int presses = 0;

  MenuWorld() {
    scene->addChild(board);
    w.d().runWithScene(scene);
  }
  Director& d() { return w.d(); }
  MenuCallback count() {
    return [this](MenuItem*) { ++presses; };
  }
  // A play button (100 x 50) centred at p.
  std::shared_ptr<MenuItemImage> play(Vec2 p) {
    auto item = MenuItemImage::create(d(), "button/play.png", "button/play1.png", count());
    item->setPosition(p);
    return item;
  }
  std::shared_ptr<Menu> addMenu(std::vector<std::shared_ptr<MenuItem>> items, Node* parent = nullptr) {
    auto menu = Menu::create(d(), std::move(items));
    (parent ? parent : scene.get())->addChild(menu);
    return menu;
  }
  void down(Vec2 p) {
    d().touchDown(1, p);
    w.frames(1);
  }
  void move(Vec2 p) {
    d().touchMove(1, p);
    w.frames(1);
  }
  void up(Vec2 p) {
    d().touchUp(1, p);
    w.frames(1);
  }
  void tap(Vec2 p) {
    down(p);
    up(p);
  }
};

TEST(MenuItems, ImageAndSpriteItemsShowTheImageOfTheirState) {
  MenuWorld m;
  EXPECT_EQ(MenuItemImage::create(m.d(), "button/missing.png", "button/play1.png", nullptr), nullptr);
  EXPECT_EQ(MenuItemSprite::create(m.d(), nullptr, nullptr, nullptr, nullptr), nullptr);

  auto cont = MenuItemImage::create(m.d(), "button/play.png", "button/missing.png", "button/buneng.png", nullptr);
  ASSERT_NE(cont, nullptr);
  EXPECT_EQ(cont->contentSize(), (Size{100, 50}));
  EXPECT_EQ(cont->selectedImage(), nullptr);  // a missing pressed image is left out
  cont->selected();
  EXPECT_EQ(cont->imagePath(), "button/play.png");
  cont->unselected();
  cont->setEnabled(false);
  EXPECT_EQ(cont->imagePath(), "button/buneng.png");
  EXPECT_FALSE(cont->normalImage()->isVisible());
  EXPECT_TRUE(cont->disabledImage()->isVisible());
  cont->setEnabled(true);
  EXPECT_EQ(cont->imagePath(), "button/play.png");

  // Cells of a button sheet; the normal sprite blinks between two cells by an endless animation.
  const std::string sheet = "button/buttond.png";
  auto bomb = MenuItemSprite::create(m.d(), Sprite::createWithRect(m.d(), sheet, {{0, 0}, {100, 100}}),
                                     Sprite::createWithRect(m.d(), sheet, {{100, 0}, {100, 100}}), nullptr, nullptr);
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->imagePath(), "button/buttond.png#0,0,100,100");
  bomb->selected();
  EXPECT_EQ(bomb->imagePath(), "button/buttond.png#100,0,100,100");
  bomb->unselected();
  m.addMenu({bomb});
  bomb->normalImage()->runAction(RepeatForever::create(
      Animate::create(Animation::fromRects(m.d(), sheet, {{{0, 0}, {100, 100}}, {{200, 0}, {100, 100}}}, 0.5f))));
  m.w.frames(31);
  EXPECT_EQ(bomb->imagePath(), "button/buttond.png#200,0,100,100");
  m.w.frames(30);
  EXPECT_EQ(bomb->imagePath(), "button/buttond.png#0,0,100,100");
}

// Each gesture starts on the button at (240, 400), 100 x 50.
TEST(Menu, ActivatesOnceOnReleaseOnlyWhenTheFingerIsStillOnTheItem) {
  struct Gesture {
    const char* name;
    std::vector<Vec2> moves;
    Vec2 release;
    bool cancel;
    int presses;
  };
  const Vec2 on{240, 400}, edge{289, 424}, off{240, 440};
  for (const Gesture& g : {Gesture{"tap", {}, on, false, 1},
                           {"release at the item's edge", {}, edge, false, 1},
                           {"release off the item", {}, off, false, 0},
                           {"slide off and release", {off}, off, false, 0},
                           {"slide off and back", {off, on}, on, false, 1},
                           {"slide off, release back on it without a move", {off}, on, false, 1},
                           {"cancelled", {}, on, true, 0}}) {
    SCOPED_TRACE(g.name);
    MenuWorld m;
    auto item = m.play(on);
    m.addMenu({item});
    m.down(on);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item->imagePath(), "button/play1.png");
    EXPECT_EQ(m.presses, 0);  // nothing happens before the finger lifts
    for (Vec2 p : g.moves) {
      m.move(p);
      EXPECT_EQ(item->isSelected(), p == on);
    }
    if (g.cancel) {
      m.d().touchCancel(1);
      m.w.frames(1);
    } else {
      m.up(g.release);
    }
    EXPECT_EQ(m.presses, g.presses);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->imagePath(), "button/play.png");
    EXPECT_EQ(m.board->began, 0);  // the menu claimed the touch
  }
}

TEST(Menu, SwallowsTouchesOnItsItemsAndPassesTheRestToLayers) {
  MenuWorld m;
  MenuItem* hits[2] = {};
  int n = 0;
  auto a = m.play({240, 400});
  auto b = m.play({280, 400});  // overlaps a; added later, so it lies on top
  a->setCallback([&](MenuItem* i) { hits[n++ % 2] = i; });
  b->setCallback([&](MenuItem* i) { hits[n++ % 2] = i; });
  m.addMenu({a, b});
  m.tap({260, 400});
  EXPECT_EQ(n, 1);
  EXPECT_EQ(hits[0], b.get());
  EXPECT_EQ(m.board->began, 0);
  m.tap({200, 400});
  EXPECT_EQ(hits[1], a.get());
  EXPECT_EQ(m.board->began, 0);
  m.tap({100, 100});  // off every item
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m.board->began, 1);

  // Sliding from one item onto another presses the second; lifting there activates it.
  m.down({200, 400});
  m.move({320, 400});
  EXPECT_FALSE(a->isSelected());
  EXPECT_TRUE(b->isSelected());
  m.up({320, 400});
  EXPECT_EQ(n, 3);
  EXPECT_EQ(hits[0], b.get());
  // Lifting on the other item with no move reported in between counts the same.
  m.down({320, 400});
  m.up({200, 400});
  EXPECT_EQ(n, 4);
  EXPECT_EQ(hits[1], a.get());
  EXPECT_FALSE(b->isSelected());
}

TEST(Menu, ToggleSwitchesToTheNextItemBeforeItsCallback) {
  MenuWorld m;
  auto on = MenuItemImage::create(m.d(), "button/music.png", "button/music.png", nullptr);
  auto off = MenuItemImage::create(m.d(), "button/music-off.png", "button/music-off.png", nullptr);
  std::vector<std::pair<int, std::string>> seen;
  auto toggle = MenuItemToggle::create(m.d(), {on, nullptr, off}, [&](MenuItem* sender) {
    auto* t = static_cast<MenuItemToggle*>(sender);
    seen.emplace_back(t->selectedIndex(), t->imagePath());
  });
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(MenuItemToggle::create(m.d(), {nullptr}, nullptr), nullptr);
  toggle->setPosition(100, 200);
  toggle->setScale(0.75f);  // 60 x 60 shown as 45 x 45
  m.addMenu({toggle});
  EXPECT_EQ(toggle->selectedIndex(), 0);
  EXPECT_EQ(toggle->imagePath(), "button/music.png");
  EXPECT_TRUE(on->isVisible());
  EXPECT_FALSE(off->isVisible());

  m.tap({100 + 24, 200});  // outside the scaled box
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(m.board->began, 1);

  EXPECT_EQ(findVisibleItemShowing(*m.scene, "button/music.png"), toggle.get());
  m.tap(worldCentreOf(*toggle));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<int, std::string>{1, "button/music-off.png"}));
  EXPECT_FALSE(on->isVisible());
  EXPECT_TRUE(off->isVisible());
  EXPECT_EQ(findVisibleItemShowing(*m.scene, "button/music.png"), nullptr);
  EXPECT_EQ(findVisibleItemShowing(*m.scene, "button/music-off.png"), toggle.get());

  m.tap({100 + 22, 200 - 22});  // inside the scaled box, near its corner
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (std::pair<int, std::string>{0, "button/music.png"}));

  toggle->setSelectedIndex(5);  // out of range: ignored
  EXPECT_EQ(toggle->selectedIndex(), 0);
}

TEST(Menu, DisabledOrHiddenItemsAndMenusTakeNoTouch) {
  enum Case { DisabledItem, HiddenItem, DisabledMenu, HiddenMenu, HiddenPanel };
  for (Case c : {DisabledItem, HiddenItem, DisabledMenu, HiddenMenu, HiddenPanel}) {
    SCOPED_TRACE(c);
    MenuWorld m;
    auto panel = Node::create(m.d());
    m.scene->addChild(panel);
    auto item = MenuItemImage::create(m.d(), "button/play.png", "button/play1.png", "button/buneng.png", m.count());
    item->setPosition(240, 400);
    auto menu = m.addMenu({item}, panel.get());
    EXPECT_EQ(findVisibleItemShowing(*m.scene, "button/play.png"), item.get());
    switch (c) {
      case DisabledItem:
        item->setEnabled(false);
        break;
      case HiddenItem:
        item->setVisible(false);
        break;
      case DisabledMenu:
        menu->setEnabled(false);
        break;
      case HiddenMenu:
        menu->setVisible(false);
        break;
      case HiddenPanel:
        panel->setVisible(false);
        break;
    }
    m.tap({240, 400});
    EXPECT_EQ(m.presses, 0);
    EXPECT_EQ(m.board->began, 1);  // not claimed, so the layer below gets it
    const std::string shown = c == DisabledItem ? "button/buneng.png" : "button/play.png";
    EXPECT_EQ(findVisibleItemShowing(*m.scene, shown), nullptr);
    // Only a disabled item or menu is still on screen to be found.
    bool onScreen = c == DisabledItem || c == DisabledMenu;
    EXPECT_EQ(findItemShowing(*m.scene, shown), onScreen ? item.get() : nullptr);
  }
}

TEST(Menu, DisablingDuringThePressCancelsTheActivation) {
  MenuWorld m;
  auto item = m.play({240, 400});
  auto menu = m.addMenu({item});
  m.down({240, 400});
  menu->setEnabled(false);
  m.up({240, 400});
  EXPECT_EQ(m.presses, 0);
  EXPECT_FALSE(item->isSelected());
}

TEST(Menu, CallbackMayTakeDownItsOwnMenuOrItem) {
  enum Case { RemoveMenu, RemoveItems, RemovePanelWithMenu, ReplaceCallback };
  for (Case c : {RemoveMenu, RemoveItems, RemovePanelWithMenu, ReplaceCallback}) {
    SCOPED_TRACE(c);
    MenuWorld m;
    auto panel = Node::create(m.d());
    m.scene->addChild(panel);
    std::weak_ptr<Menu> weakMenu;
    std::weak_ptr<MenuItem> weakItem;
    {
      auto item = m.play({240, 400});
      auto menu = m.addMenu({item}, panel.get());
      menu->setTag(116);
      weakMenu = menu;
      weakItem = item;
      std::string captured(64, 'x');  // something the callback's copy owns on the heap
      item->setCallback([&m, &panel, c, weakMenu, captured](MenuItem* self) {
        auto menu = weakMenu.lock();
        switch (c) {
          case RemoveMenu:
            panel->removeChildByTag(116, true);
            break;
          case RemoveItems:
            menu->removeAllChildren(true);
            break;
          case RemovePanelWithMenu:
            m.scene->removeChild(panel.get(), true), panel.reset();
            break;
          case ReplaceCallback:
            self->setCallback(nullptr);
            break;
        }
        menu.reset();
        // Both must still be usable after taking themselves down.
        self->setPosition(self->position());
        EXPECT_EQ(captured.size(), 64u);
        ++m.presses;
      });
    }
    m.tap({240, 400});
    EXPECT_EQ(m.presses, 1);
    if (c != ReplaceCallback) {
      EXPECT_TRUE(weakItem.expired());
      m.tap({240, 400});  // nothing left to press
      EXPECT_EQ(m.board->began, 1);
    }
    if (c == RemoveMenu || c == RemovePanelWithMenu) {
      EXPECT_TRUE(weakMenu.expired());
    }
    m.w.frames(2);
  }
}

TEST(Menu, ItemsOnAPanelAreHitAtThePanelsCoordinates) {
  MenuWorld m;
  auto panel = Sprite::create(m.d(), "button/panel.png");  // 200 x 100 centred at (240, 427)
  ASSERT_NE(panel, nullptr);
  panel->setPosition(240, 427);
  m.scene->addChild(panel, 5);
  auto item = MenuItemImage::create(m.d(), "button/music.png", "button/music.png", m.count());
  item->setPosition(60, 50);  // panel coordinates: world (200, 427)
  item->setScale(0.5f);       // 30 x 30
  auto menu = m.addMenu({item}, panel.get());
  EXPECT_EQ(menu->position(), (Vec2{0, 0}));
  EXPECT_EQ(menu->contentSize(), m.d().designSize());
  EXPECT_EQ(worldCentreOf(*item), (Vec2{200, 427}));

  m.tap({60, 50});  // the item's position taken as world points: nothing there
  EXPECT_EQ(m.presses, 0);
  m.tap({200 + 14, 427 + 14});
  EXPECT_EQ(m.presses, 1);
  m.tap({200 + 16, 427});
  EXPECT_EQ(m.presses, 1);

  // The panel slides: its items go with it.
  panel->setPosition(600, 58);
  m.tap({200, 427});
  EXPECT_EQ(m.presses, 1);
  m.tap(worldCentreOf(*item));
  EXPECT_EQ(m.presses, 2);
  EXPECT_EQ(worldCentreOf(*item), (Vec2{560, 58}));
}

TEST(Menu, LeavingTheSceneMidPressLetsGoOfTheItem) {
  MenuWorld m;
  auto item = m.play({240, 400});
  auto menu = m.addMenu({item});
  m.down({240, 400});
  ASSERT_TRUE(item->isSelected());
  m.scene->removeChild(menu.get(), true);
  EXPECT_FALSE(item->isSelected());
  m.up({240, 400});
  EXPECT_EQ(m.presses, 0);
  // Back in the scene it takes touches again.
  m.scene->addChild(menu);
  m.tap({240, 400});
  EXPECT_EQ(m.presses, 1);
}

TEST(Menu, OfTwoMenusOverOnePointTheOneDrawnOnTopTakesTheTouch) {
  MenuWorld m;
  int below = 0, above = 0;
  auto item = [&](int& count) {
    auto i = MenuItemImage::create(m.d(), "button/play.png", "button/play1.png", [&count](MenuItem*) { ++count; });
    i->setPosition(240, 400);
    return i;
  };
  // The first menu joins first but is drawn above the second (a higher z-order).
  auto top = Menu::create(m.d(), {item(above)});
  m.scene->addChild(top, 5);
  auto bottom = Menu::create(m.d(), {item(below)});
  m.scene->addChild(bottom, 1);
  m.tap({240, 400});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  top->setZOrder(0);  // now below
  m.tap({240, 400});
  EXPECT_EQ(below, 1);
}

}  // namespace
}  // namespace pobbly
