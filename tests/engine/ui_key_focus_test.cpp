// The keyboard's highlight: which stops a scene offers, how the arrows and Tab move over them,
// that a press is an ordinary touch at the stop, what shows it (the pressed look or the ring),
// what hides it, how it follows a scene that changes, and the text field's keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/key_focus.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::TestWorld;
using Kind = Director::InputEvent::Kind;

// A layer that offers a grid of cells as one area, then its menus, and keeps the touches it gets.
struct GridLayer : Layer {
  static constexpr int kColumns = 3, kRows = 2;
  explicit GridLayer(Director& d) : Layer(d) { setTouchEnabled(true); }
  static Vec2 cell(int c, int r) { return {100.0f + 60 * c, 500.0f + 60 * r}; }
  bool addFocusStops(FocusStops& out) override {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        out.add({self(), r * kColumns + c, {{cell(c, r).x - 25, cell(c, r).y - 25}, {50, 50}}, cell(c, r), 1, false});
    for (const auto& child : children()) collectFocusStops(*child, out);
    out.addShortcut(1, {400, 800});
    return true;
  }
  bool onTouchBegan(const Touch& t) override {
    touches.push_back({Kind::Down, t.id, t.location});
    return true;
  }
  void onTouchEnded(const Touch& t) override { touches.push_back({Kind::Up, t.id, t.location}); }
  std::vector<Director::InputEvent> touches;
};

// A text field that only counts what reaches it.
struct Field : TextInputTarget {
  void insertText(std::string_view t) override { text += t; }
  void setComposition(std::string_view) override {}
  void deleteBackward() override {}
  void returnPressed() override { ++returns; }
  void replaceText(std::string_view t) override { text = t; }
  TextInputRequest textInputRequest() const override { return {}; }
  std::string text;
  int returns = 0;
};

struct KeyWorld {
  TestWorld w;
  std::shared_ptr<Scene> scene = Scene::create(w.d());
  std::vector<std::string> pressed;

  KeyWorld() { w.d().runWithScene(scene); }
  Director& d() { return w.d(); }
  // A button centred at p that notes its name when pressed; the settings picture's pressed
  // image is the same as its normal one, the new-game button's differs.
  std::shared_ptr<MenuItemImage> button(const char* name, Vec2 p, bool pressedLook = true) {
    const char* normal = pressedLook ? "button/new-btn.png" : "button/shezhi.png";
    const char* down = pressedLook ? "button/new-btn1.png" : "button/shezhi.png";
    auto item = MenuItemImage::create(d(), normal, down, [this, name](MenuItem*) { pressed.push_back(name); });
    item->setPosition(p);
    return item;
  }
  void key(Key k) {
    d().keyDown(k);
    w.frames(1);
    d().keyUp(k);
    w.frames(1);
  }
  Vec2 focusedAt() const {
    auto f = w.director->keyFocus().focused();
    return f ? f->press : Vec2{-1, -1};
  }
  bool focusedOn(const Node* n) const {
    auto f = w.director->keyFocus().focused();
    return f && f->node.lock().get() == n;
  }
};

TEST(KeyFocus, TheFirstKeyShowsTheHighlightTabAndTheArrowsWalkTheButtonsAndEnterPressesThemAsATouch) {
  KeyWorld k;
  auto a = k.button("a", {100, 100});
  auto b = k.button("b", {300, 100}, false);
  auto off = k.button("disabled", {200, 250});
  off->setEnabled(false);
  auto away = k.button("away", {700, 100});  // off the screen, as a panel waiting beside it
  auto e = k.button("e", {200, 400});
  k.scene->addChild(Menu::create(k.d(), {a, b, off, away, e}));
  k.w.frames(1);
  EXPECT_FALSE(k.d().keyFocus().focused());

  // The first key only shows the highlight, on the first stop, with the button's pressed look.
  k.key(Key::Right);
  EXPECT_TRUE(k.focusedOn(a.get()));
  EXPECT_TRUE(a->isSelected());
  EXPECT_TRUE(k.d().keyFocus().focused()->ownLook);

  struct Step {
    Key key;
    MenuItem* then;
  };
  for (const Step& s : {Step{Key::Tab, b.get()}, {Key::Tab, e.get()}, {Key::Tab, a.get()}, {Key::BackTab, e.get()},
                        {Key::Down, a.get()}, {Key::Down, a.get()}, {Key::Right, b.get()}, {Key::Left, a.get()},
                        {Key::Up, e.get()}, {Key::Right, b.get()}, {Key::Down, b.get()}, {Key::Left, a.get()}}) {
    k.key(s.key);
    EXPECT_TRUE(k.focusedOn(s.then)) << "after key " << static_cast<int>(s.key) << " at " << k.focusedAt().x << ","
                                     << k.focusedAt().y;
  }
  EXPECT_TRUE(a->isSelected());
  EXPECT_FALSE(e->isSelected()) << "the look leaves with the highlight";
  EXPECT_TRUE(k.pressed.empty()) << "moving presses nothing";

  // Enter: the button is pressed as the key goes down and acts as it comes up, once.
  k.d().keyDown(Key::Enter);
  k.w.frames(1);
  EXPECT_TRUE(k.pressed.empty());
  k.d().keyUp(Key::Enter);
  k.w.frames(1);
  EXPECT_EQ(k.pressed, std::vector<std::string>{"a"});
  EXPECT_TRUE(a->isSelected()) << "the highlight shows again after the touch let go";
  // A press whose touch is cancelled (the window went to the background, and the key's release
  // may never come) holds back no other key, and its key's release presses nothing.
  k.d().keyDown(Key::Enter);
  k.w.frames(1);
  EXPECT_TRUE(k.d().keyFocus().pressing());
  k.d().touchCancel(kKeyTouchId);
  k.w.frames(1);
  k.key(Key::Tab);
  EXPECT_TRUE(k.focusedOn(b.get()));
  k.d().keyUp(Key::Enter);
  k.w.frames(1);
  EXPECT_EQ(k.pressed, std::vector<std::string>{"a"});
  k.key(Key::BackTab);
  k.key(Key::Enter);
  EXPECT_EQ(k.pressed, (std::vector<std::string>{"a", "a"}));

  // A button whose pressed look is its normal one is shown by the ring.
  k.key(Key::Tab);
  ASSERT_TRUE(k.focusedOn(b.get()));
  EXPECT_FALSE(k.d().keyFocus().focused()->ownLook);

  // A pointer's move hides it and takes the look away; the next key shows it where it was.
  k.key(Key::Tab);
  ASSERT_TRUE(e->isSelected());
  k.d().pointerMoved();
  k.w.frames(1);
  EXPECT_FALSE(k.d().keyFocus().focused());
  EXPECT_FALSE(e->isSelected());
  k.key(Key::Left);
  EXPECT_TRUE(k.focusedOn(e.get())) << "shown again without moving";
  // So does a touch, which then presses what it touches as ever.
  k.d().touchDown(1, {300, 100});
  k.w.frames(1);
  EXPECT_FALSE(k.d().keyFocus().focused());
  EXPECT_FALSE(e->isSelected());
  k.d().touchUp(1, {300, 100});
  k.w.frames(1);
  EXPECT_EQ(k.pressed, (std::vector<std::string>{"a", "a", "b"}));
}

TEST(KeyFocus, AnAreaIsOneTabStopEnteredWhereItWasLeftAndItsPressesReachTheSceneAsTouches) {
  KeyWorld k;
  auto grid = makeNode<GridLayer>(k.d());
  auto below = k.button("below", {240, 200});
  grid->addChild(Menu::create(k.d(), {below}));
  k.scene->addChild(grid);
  std::vector<Director::InputEvent> raw, scene;
  k.d().watchInput([&](const Director::InputEvent& e) { raw.push_back(e); });
  k.d().watchSceneInput([&](const Director::InputEvent& e) { scene.push_back(e); });
  k.w.frames(1);

  k.key(Key::Tab);  // shows it on the first cell
  EXPECT_EQ(k.focusedAt(), GridLayer::cell(0, 0));
  for (Key key : {Key::Right, Key::Right, Key::Right}) k.key(key);
  EXPECT_EQ(k.focusedAt(), GridLayer::cell(2, 0)) << "the arrows stop at the edge";
  k.key(Key::Up);
  EXPECT_EQ(k.focusedAt(), GridLayer::cell(2, 1));
  k.key(Key::Tab);
  EXPECT_TRUE(k.focusedOn(below.get())) << "the whole grid is one Tab stop";
  k.key(Key::Up);
  EXPECT_TRUE(k.focusedOn(below.get())) << "the arrows stay in the highlighted stop's area";
  k.key(Key::Tab);
  EXPECT_EQ(k.focusedAt(), GridLayer::cell(2, 1)) << "Tab comes back to the cell last highlighted";

  // The ring is drawn round a cell, over the scene.
  test::RecordingRenderer r;
  k.d().draw(r);
  ASSERT_FALSE(r.draws.empty());
  const auto& ring = r.draws.back();
  EXPECT_EQ(ring.texture, 0u);
  auto [lo, hi] = std::minmax_element(ring.vertices.begin(), ring.vertices.end(),
                                      [](const Vertex& x, const Vertex& y) { return x.pos.x < y.pos.x; });
  EXPECT_LT(lo->pos.x, GridLayer::cell(2, 1).x - 25);
  EXPECT_GT(hi->pos.x, GridLayer::cell(2, 1).x + 25);

  raw.clear();
  scene.clear();
  k.key(Key::Space);
  k.key(Key::Digit1);  // a shortcut presses where the scene says
  k.key(Key::Digit2);  // and a digit without one does nothing
  const Vec2 at = GridLayer::cell(2, 1);
  const std::vector<std::pair<Kind, Vec2>> touches{{Kind::Down, at}, {Kind::Up, at}, {Kind::Down, {400, 800}},
                                                   {Kind::Up, {400, 800}}};
  std::vector<std::pair<Kind, Vec2>> got;
  for (const auto& t : grid->touches) {
    got.push_back({t.kind, t.p});
    EXPECT_EQ(t.id, kKeyTouchId);
  }
  EXPECT_EQ(got, touches);
  std::vector<std::pair<Kind, Vec2>> seen;
  for (const auto& e : scene) seen.push_back({e.kind, e.p});
  EXPECT_EQ(seen, touches) << "what reaches the scene is touches, and only touches";
  ASSERT_EQ(raw.size(), 6u) << "the queued input is the keys themselves";
  for (const auto& e : raw) EXPECT_TRUE(e.kind == Kind::KeyDown || e.kind == Kind::KeyUp);

  // A drawn highlight without its ring: hidden, or on a button with its own look.
  k.d().pointerMoved();
  k.w.frames(1);
  test::RecordingRenderer hidden;
  k.d().draw(hidden);
  for (const auto& d : hidden.draws) EXPECT_NE(d.texture, 0u);
}

TEST(KeyFocus, TheHighlightFollowsItsStopAndGoesToTheFirstWhenItGoes) {
  KeyWorld k;
  auto a = k.button("a", {100, 100});
  auto b = k.button("b", {300, 100});
  auto menu = Menu::create(k.d(), {a, b});
  k.scene->addChild(menu);
  k.w.frames(1);
  k.key(Key::Tab);
  k.key(Key::Tab);
  ASSERT_TRUE(k.focusedOn(b.get()));

  b->setPosition(300, 160);  // a sliding panel
  k.w.frames(1);
  EXPECT_EQ(k.focusedAt(), (Vec2{300, 160}));

  b->removeFromParent();
  k.w.frames(1);
  EXPECT_TRUE(k.focusedOn(a.get())) << "the stop went: the first one takes the highlight";
  EXPECT_TRUE(a->isSelected());

  menu->setVisible(false);  // nothing offered: no highlight, and no look left behind
  k.w.frames(1);
  EXPECT_FALSE(k.d().keyFocus().focused());
  EXPECT_FALSE(a->isSelected());
  k.key(Key::Enter);
  EXPECT_TRUE(k.pressed.empty());
  menu->setVisible(true);
  k.w.frames(1);
  EXPECT_TRUE(k.focusedOn(a.get()));

  // While a text field holds the focus, Space and the digits are the field's text (the host
  // sends it typed) and Enter is its return key; Tab still moves the highlight.
  Field field;
  auto owner = Node::create(k.d());
  k.scene->addChild(owner);
  k.d().setTextInputFocus(&field, owner);
  k.key(Key::Space);
  k.key(Key::Digit1);
  k.key(Key::Enter);
  EXPECT_TRUE(k.pressed.empty());
  EXPECT_EQ(field.returns, 1);
  k.key(Key::Tab);
  EXPECT_TRUE(k.focusedOn(a.get())) << "one button: Tab comes round to it";
  k.d().clearTextInputFocus(&field);
  k.key(Key::Space);
  EXPECT_EQ(k.pressed, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace pobbly
