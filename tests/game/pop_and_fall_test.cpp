// Popping groups: flying numbers before removal, bursts, unboxing, one-hop falls and the taps
// refused while tiles fall.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// Drives a running game through SceneDriver and checks what one tap does to a small board: the
// numbers and bursts it spawns, the cells it empties and the way the tiles above drop. Each test
// starts play, holds the rows and sets the board as text, the last string being the bottom row.
// The two helpers read the effects back from the view's direct children, and boardText gives the
// grid that is left.
std::vector<std::string> flyingNumbers(NewGameView& v) {
  std::vector<std::string> out;
  for (auto& c : v.children())
    if (auto* l = dynamic_cast<LabelAtlas*>(c.get())) out.push_back(l->string());
  return out;
}

// The particle system is looked up as child 1 of its holder; a holder without that child adds no
// entry.
std::vector<std::string> bursts(NewGameView& v) {
  std::vector<std::string> out;
  for (auto& c : v.children())
    if (c->tag() == kTagBurstHolder)
      if (Node* ps = c->getChildByTag(1)) out.push_back(ps->shows());
  return out;
}

TEST(Pop, PairShowsItsNumbersBurstsTwiceAndEmptiesBothCells) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"33......"});
  g.tap(SceneDriver::cell(0, 0));
  NewGameView& v = *g.game();
  EXPECT_EQ(flyingNumbers(v), (std::vector<std::string>{"300", "500"}));
  EXPECT_EQ(bursts(v), (std::vector<std::string>{"plist/red.plist", "plist/red.plist"}));
  // The pair was the whole board, and boardText lists no empty rows above the highest tile, so
  // nothing is left to list.
  EXPECT_TRUE(g.boardText().empty());
  EXPECT_EQ(g.effects().back(), "music/xiaochu.mp3");
}

// A letter stands for a boxed tile: a is 10 and h is 17, the plain code plus ten. The box takes
// the pop for its tile, so 10 stays behind as 0 and 17 as 7, still frozen.
TEST(Pop, BoxedTileLosesOnlyItsBoxAndFrozenTilesBurstInTheirColour) {
  struct Case {
    const char* board;
    const char* burst;
    const char* after;
  };
  for (Case k : {Case{"0a0.....", "plist/green.plist", ".0......"},
                 Case{"7h......", "plist/blue.plist", ".7......"}}) {  // frozen 7 and frozen boxed 17
    SceneDriver g;
    g.startPlaying();
    g.holdRows();
    g.setBoard({k.board});
    g.tap(SceneDriver::cell(0, 0));
    std::vector<std::string> b = bursts(*g.game());
    // The tiles stand together at the left, so the first '.' gives their count: 3 for 0a0....., 2
    // for 7h....... The tile that only loses its box bursts too.
    size_t tiles = std::string(k.board).find('.');
    EXPECT_EQ(b, std::vector<std::string>(tiles, k.burst)) << k.board;
    EXPECT_EQ(g.boardText(), std::vector<std::string>{k.after}) << k.board;
  }
}

TEST(Fall, EveryTileAboveAGapHopsStraightToItsCellInOneHop) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({
      "4.......",
      "3.......",
      "2.......",
      "1.......",
      "00......",
  });
  // Kept as a pointer to show that the same sprite moves down, not that a new one takes its place.
  const Sprite* top = g.game()->tileAt(0, 4);
  g.tap(SceneDriver::cell(1, 0));
  NewGameView& v = *g.game();
  EXPECT_EQ(v.probe().fallingCount, 4);
  EXPECT_EQ(v.tileAt(0, 3), top) << "the grid takes its new shape at once";
  EXPECT_EQ(v.tileAt(0, 4), nullptr);
  float highest = top->position().y;
  // Eight of the hop's nine frames, so the tiles are still in the air afterwards.
  for (int i = 0; i < 8; ++i) {
    g.frames(1);
    highest = std::max(highest, top->position().y);
  }
  EXPECT_GT(highest, cellPosition(0, 4).y) << "a hop rises before it drops";
  EXPECT_EQ(v.probe().fallingCount, 4);
  g.frames(1);  // 0.15 s: every hop lands together
  EXPECT_EQ(v.probe().fallingCount, 0);
  EXPECT_EQ(top->position(), cellPosition(0, 3));
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"4.......", "3.......", "2.......", "1......."}));
}

TEST(Fall, VerticalPairInTheMiddleDropsTheRestByTwoAndColumnsNeverSlide) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({
      "2.......",
      "55......",
      "5.1.....",
      "3.2.....",
  });
  // Column 0 keeps 3 and 2, and the 2 drops from row 3 to row 1. Column 1 is left empty, yet
  // column 2 stays where it is.
  g.tap(SceneDriver::cell(0, 1));  // the 5s of column 0 and column 1
  g.advance(0.2);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"2.1.....", "3.2....."}));
}

TEST(Fall, TapsAreRefusedWhileTilesFall) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"1.......", "1.......", "00......"});
  g.tap(SceneDriver::cell(0, 0));
  g.advance(0.1);
  // The 1s already fill rows 0 and 1 of the grid, so only the refusal keeps this tap from popping
  // them.
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_EQ(g.boardText().size(), 2u) << "0.1 s after a pop the board is still closed";
  g.advance(0.1);
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_TRUE(g.boardText().empty()) << "0.2 s after a pop it is open again";
}

TEST(Burst, HolderGoesOnceItsParticlesHaveFinished) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"22......"});
  g.tap(SceneDriver::cell(0, 0));
  // Counted first, so that the empty list later means the holders went, not that they never came.
  EXPECT_EQ(bursts(*g.game()).size(), 2u);
  g.advance(5.0);
  EXPECT_TRUE(bursts(*g.game()).empty());
}

}  // namespace
}  // namespace pobbly
