// The game played with the keyboard alone, through the scene driver: Tab and Enter through the
// main menu, the arrows and Space over the board, 1, 2 and 3 for the props, the name typed and
// confirmed with Enter, the result panel walked back to the menu; and the game's proof, made of
// the touches the keys gave, verified as any other. Then the dialogs of the menu each take the
// keyboard alone while they are open.
#include <gtest/gtest.h>

#include "engine/core/key_focus.h"
#include "engine/ui/menu_item.h"
#include "game/play/proof_check.h"
#include "game/rules/fill.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using Kind = Director::InputEvent::Kind;

struct Keys {
  SceneDriver& s;
  void key(Key k) {
    s.director().keyDown(k);
    s.frames(1);
    s.director().keyUp(k);
    s.frames(1);
  }
  // The normal picture of the highlighted button; "cell" for a board cell, "" for none.
  std::string focused() const {
    auto f = s.director().keyFocus().focused();
    if (!f) return "";
    auto* item = dynamic_cast<MenuItemSprite*>(f->node.lock().get());
    if (!item) return dynamic_cast<MenuItem*>(f->node.lock().get()) ? "item" : "cell";
    return item->normalImage()->shows();
  }
  // Tabs to the button showing the picture; false when a round of Tab does not reach it.
  bool tabTo(const std::string& picture) {
    for (int i = 0; i < 20 && focused() != picture; ++i) key(Key::Tab);
    return focused() == picture;
  }
  int focusedCell() const {
    auto f = s.director().keyFocus().focused();
    return f && focused() == "cell" ? f->part : -1;
  }
  // Walks the highlight over the board to the cell with the arrows.
  void moveTo(int cell) {
    int at = focusedCell();
    ASSERT_GE(at, 0);
    for (int c = game::columnOf(at); c != game::columnOf(cell);) key(c < game::columnOf(cell) ? Key::Right : Key::Left), c += c < game::columnOf(cell) ? 1 : -1;
    for (int r = game::rowOf(at); r != game::rowOf(cell);) key(r < game::rowOf(cell) ? Key::Up : Key::Down), r += r < game::rowOf(cell) ? 1 : -1;
    ASSERT_EQ(focusedCell(), cell);
  }
};

// A cell of a group of two or more on the board, or -1.
int cellOfAGroup(const game::Codes& codes) {
  for (int i = 0; i < game::kCells; ++i) {
    game::Marks marks{};
    if (game::fillGroup(codes, marks, game::columnOf(i), game::rowOf(i)).size() >= 2) return i;
  }
  return -1;
}

TEST(KeyboardPlay, AGameFromTheMenuToItsEndByKeysAloneIsAnOrdinaryGameOfTouches) {
  SceneDriver s;
  Keys k{s};
  s.boot();
  ASSERT_TRUE(s.waitFor<MainActivity>());

  // The first key shows the highlight on the first button; Tab walks the menu's buttons in
  // order (continue, locked without a saved game, is not among them) and comes round.
  k.key(Key::Tab);
  EXPECT_EQ(k.focused(), "button/new-btn.png");
  EXPECT_NE(findItemShowing(*s.scene(), "button/new-btn1.png"), nullptr) << "shown by its pressed look";
  std::vector<std::string> walked;
  for (int i = 0; i < 4; ++i) {
    k.key(Key::Tab);
    walked.push_back(k.focused());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"button/shezhi.png", "UI/rank.png", "UI/market.png", "button/new-btn.png"}));
  k.key(Key::Enter);
  ASSERT_TRUE(s.waitFor<NewGameView>());
  s.frames(200);  // the countdown
  NewGameView* g = s.game();
  ASSERT_EQ(g->counters().gameState, Playing);
  EXPECT_EQ(k.focusedCell(), game::cellIndex(0, 0)) << "in play the board takes the highlight, at its bottom left";

  // Pops by the arrows and Space, and each of the three props by its digit.
  int pops = 0;
  const int32_t airs = s.stored(keys::kAirCount, keys::kPropCountDefault);
  const int32_t ices = s.stored(keys::kFreezeCount, keys::kPropCountDefault);
  const int32_t bombs = s.stored(keys::kBombCount, keys::kPropCountDefault);
  for (int round = 0; round < 40 && pops < 8; ++round) {
    const int cell = cellOfAGroup(g->codes());
    if (cell < 0 || g->counters().fallingCount > 0) {
      s.advance(0.5);
      continue;
    }
    const game::Codes before = g->codes();
    k.moveTo(cell);
    k.key(Key::Space);
    EXPECT_NE(g->codes(), before) << "the group under the highlight popped";
    ++pops;
    s.advance(0.5);
  }
  EXPECT_EQ(pops, 8);
  EXPECT_GT(s.stored(keys::kDangqian), 0);
  k.key(Key::Digit2);
  EXPECT_EQ(s.stored(keys::kAirCount, keys::kPropCountDefault), airs - 1);
  s.advance(1);
  k.key(Key::Digit3);
  EXPECT_EQ(s.stored(keys::kFreezeCount, keys::kPropCountDefault), ices - 1);
  EXPECT_TRUE(g->counters().frozen);
  k.key(Key::Digit1);
  EXPECT_TRUE(g->counters().bombArmed);
  int tile = 0;
  while (tile < game::kCells && g->codes()[tile] == game::kEmpty) ++tile;
  ASSERT_LT(tile, game::kCells);
  k.moveTo(tile);
  k.key(Key::Space);
  EXPECT_EQ(s.stored(keys::kBombCount, keys::kPropCountDefault), bombs - 1);
  EXPECT_FALSE(g->counters().bombArmed);

  // Then the rows rise until the game is over.
  for (int i = 0; i < 120 && g->counters().gameState != Over; ++i) s.advance(1);
  ASSERT_EQ(g->counters().gameState, Over);
  s.advance(1);
  // A first best score of a player without a name: the name box, typed into, Enter confirms.
  ASSERT_TRUE(g->counters().nameEntryOpen);
  k.key(Key::Tab);
  EXPECT_EQ(k.focused(), "button/yyy1.png") << "the name box's OK takes the highlight";
  s.director().typeText("Kim");
  s.frames(1);
  k.key(Key::Space);  // a space in a name is text too: typed by the host, not a press
  EXPECT_TRUE(g->counters().nameEntryOpen);
  k.key(Key::Enter);
  EXPECT_FALSE(g->counters().nameEntryOpen);
  EXPECT_EQ(s.settings().getString(keys::kName, ""), "Kim");

  // The proof is the keys' touches, and it plays again to the game's own end.
  ASSERT_TRUE(g->finishedProof());
  GameProof proof = *g->finishedProof();
  int downs = 0;
  for (const auto& in : proof.input) {
    EXPECT_TRUE(in.event.kind == Kind::Down || in.event.kind == Kind::Up) << "kind " << in.event.kind;
    downs += in.event.kind == Kind::Down;
  }
  EXPECT_EQ(downs, pops + 4) << "a touch for each pop, each prop and the bomb's tile";
  proof.device = std::string(32, 'a');
  ProofReplay replay = replayProof(proof, POBBLY_DEFAULT_ASSETS);
  EXPECT_EQ(outcomeWord(replay), "verified");
  EXPECT_EQ(replay.finalScore, proof.finalScore);

  // The result panel's buttons, and back to the menu.
  ASSERT_TRUE(k.tabTo("button/backMain.png"));
  k.key(Key::Enter);
  EXPECT_TRUE(s.waitFor<MainActivity>());
}

TEST(KeyboardPlay, EachOpenDialogOfTheMenuTakesTheKeyboardAloneAndEscapeKeepsItsMeaning) {
  SceneDriver s;
  Keys k{s};
  s.boot();
  ASSERT_TRUE(s.waitFor<MainActivity>());
  k.key(Key::Tab);

  // The settings panel: its buttons join the menu's once it has slid in.
  ASSERT_TRUE(k.tabTo("button/shezhi.png"));
  k.key(Key::Enter);
  s.advance(0.5);
  struct Dialog {
    const char* opener;       // the button that opens it
    const char* button;       // a button of the dialog that Tab finds
    std::vector<std::string> alone;  // what Tab walks while it is open
  };
  for (const Dialog& dialog : {Dialog{"button/help.png", "button/guanbi.png", {"button/guanbi.png"}},
                               Dialog{"button/guanyu.png", "button/guanbi.png", {"button/guanbi.png"}},
                               Dialog{"UI/market.png", "button/guanbi.png",
                                      {"button/buyButton.png", "button/buyButton.png", "button/buyButton.png",
                                       "button/buyButton.png", "button/guanbi.png"}}}) {
    ASSERT_TRUE(k.tabTo(dialog.opener)) << dialog.opener;
    k.key(Key::Enter);
    s.advance(0.5);
    ASSERT_TRUE(k.tabTo(dialog.button)) << dialog.opener;
    std::vector<std::string> walked;
    for (size_t i = 0; i < dialog.alone.size(); ++i) {
      k.key(Key::Tab);
      walked.push_back(k.focused());
    }
    EXPECT_EQ(walked, dialog.alone) << dialog.opener;
    k.key(Key::Enter);
    s.advance(0.5);
    EXPECT_EQ(s.layer<MainActivity>()->isMenuActive(), 1) << dialog.opener << " closed";
  }

  // Escape is the back key as before: the exit box, whose two buttons alone take Tab.
  s.backKey();
  s.advance(0.5);
  EXPECT_EQ(k.focused(), "button/zaiwan.png");
  k.key(Key::Tab);
  EXPECT_EQ(k.focused(), "button/yihui.png");
  k.key(Key::Tab);
  EXPECT_EQ(k.focused(), "button/zaiwan.png");
  k.key(Key::Enter);
  s.advance(0.5);
  EXPECT_EQ(s.layer<MainActivity>()->isMenuActive(), 1);
  EXPECT_EQ(k.focused(), "button/new-btn.png") << "back on the menu's first button";
}

}  // namespace
}  // namespace pobbly
