// The ice: the freeze adds 5 to every tile once, stops the rise and shows the frame; the thaw
// comes after 6 s of play and a row rises on the very next frame.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// A tap here goes through the real control; the tests that call IceCallback directly skip the
// touch and the frames it takes.
constexpr Vec2 kIceButton{345, 110};
// 6 s at 60 frames per second. The thaw falls on exactly this frame after the freeze, so the tests
// below count up to it to the frame.
constexpr int kFreezeFrames = 360;

TEST(Ice, FreezeAddsFiveToEveryTileOnceStopsTheRiseAndShowsTheFrame) {
  SceneDriver g;
  g.startPlaying();
  // The last string is row 0, the bottom one. Adding 5 turns 0 to 4 into 5 to 9 and the letters a
  // to e into f to j, so both ranges of codes are covered.
  g.setBoard({"01234...", "abcde..."});
  NewGameView& v = *g.game();
  g.tap(kIceButton);
  EXPECT_EQ(v.probe().frozen, 1);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"56789...", "fghij..."}));
  for (int c = 0; c < 5; ++c) {
    const Sprite* t = v.tileAt(c, 1);
    // The picture must follow the new tag: a tile whose code changed without its frame would look
    // unfrozen yet match as frozen.
    EXPECT_EQ(t->shows(), "frame:" + std::to_string(t->tag()));
    EXPECT_EQ(t->position(), cellPosition(c, 1));
    EXPECT_FLOAT_EQ(t->scale(), 0.9f);
  }
  EXPECT_FALSE(v.isScheduled("UpMove"));
  EXPECT_TRUE(v.isScheduled("JieDongcCallback"));
  Node* frame = v.getChildByTag(kTagIceFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->shows(), "UI/iceKuang.png");
  EXPECT_EQ(frame->position(), Vec2(240, 435.5f));
  EXPECT_EQ(frame->zOrder(), 4);
  EXPECT_EQ(g.effects().back(), "music/ice.mp3");
  bool iceBurst = false;
  // Burst holders of other effects may be on the layer too, so the ice one is picked by its
  // particle file; it must sit where the board frame does.
  for (auto& c : v.children())
    if (c->tag() == kTagBurstHolder)
      if (Node* ps = c->getChildByTag(1); ps && ps->shows() == "plist/ice.plist")
        iceBurst = ps->position() == v.getChildByTag(kTagBoardFrame)->position();
  EXPECT_TRUE(iceBurst) << "at the board frame";
  // The fallback of 10 is also the starting count, so reading 9 proves that the new count was
  // stored.
  EXPECT_EQ(g.stored(keys::kFreezeCount, 10), 9);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 5);
  auto* count = dynamic_cast<LabelAtlas*>(v.controlPanel()->getChildByTag(kTagIceCount));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->string(), "9");
  // Changing the text from two digits to one must not move the label.
  EXPECT_EQ(count->position(), Vec2(430, 110));

  // A second press while the ice holds does nothing and spends nothing.
  g.tap(kIceButton);
  EXPECT_EQ(g.boardText(), (std::vector<std::string>{"56789...", "fghij..."}));
  EXPECT_EQ(g.stored(keys::kFreezeCount, 10), 9);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 5);
  int frames = 0;
  // Each match adds 1, so a second frame laid over the first would give 2.
  for (auto& c : v.children()) frames += c->tag() == kTagIceFrame;
  EXPECT_EQ(frames, 1);

  // Frozen tiles match and pop by their frozen codes, with the frozen pop sound.
  g.setBoard({"55......"});
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_TRUE(g.boardText().empty());
  EXPECT_EQ(g.effects().back(), "music/bingdongxiaochu.mp3");
}

TEST(Ice, ThawsAfterSixSecondsAndARiseFollowsOnTheNextFrame) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"01......"});
  NewGameView& v = *g.game();
  g.tap(kIceButton);
  // One frame short of the thaw, 359 of 360: the tiles must still be frozen, which pins the thaw
  // to the next frame.
  g.frames(kFreezeFrames - 1);
  EXPECT_EQ(v.probe().frozen, 1);
  EXPECT_EQ(g.boardText(), std::vector<std::string>{"56......"});
  // Taken while the ice holds, so that a rise on the thaw's own frame can be told from one on the
  // frame after it.
  int rises = v.probe().riseCount;
  g.frames(1);
  EXPECT_EQ(v.probe().frozen, 0);
  EXPECT_EQ(g.boardText(), std::vector<std::string>{"01......"});
  EXPECT_EQ(g.effects().back(), "music/jiechu.mp3");
  EXPECT_EQ(v.getChildByTag(kTagIceFrame), nullptr);
  EXPECT_FALSE(v.isScheduled("JieDongcCallback")) << "it runs once";
  EXPECT_EQ(v.probe().riseCount, rises);
  g.frames(1);
  EXPECT_EQ(v.probe().riseCount, rises + 1) << "the rise comes on the next frame";
  g.advance(0.5);
  // The old row and the one risen beneath it.
  ASSERT_EQ(g.boardText().size(), 2u);
  // The remainder by ten judges both ranges of tags: 12 gives 2 and passes, 17 gives 7 and would
  // fail.
  for (int c = 0; c < kColumns; ++c) EXPECT_LT(v.tileAt(c, 0)->tag() % 10, 5) << "the risen row is unfrozen";
  EXPECT_TRUE(v.isScheduled("UpMove")) << "and the timer goes on at its own interval";
}

TEST(Ice, ThawWithATileInTheTopRowEndsTheGameOnTheNextFrame) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  // The freeze comes before the board is laid, so the codes 6 and 5 below are already frozen ones
  // and are not raised again.
  v.IceCallback();
  g.setBoard(
      {"6.......", "........", "........", "........", "........", "........", "........", "........", "5......."});
  g.frames(kFreezeFrames);
  EXPECT_EQ(v.probe().frozen, 0);
  // The tile in the top row does not end the game during the freeze or on the thaw's own frame;
  // the rise due on the next frame does.
  EXPECT_NE(v.probe().gameState, Over);
  g.frames(1);
  EXPECT_EQ(v.probe().gameState, Over);
}

TEST(Ice, ARowStillRisingWhenTheFreezeStartsArrivesFrozenAndThawsWithTheRest) {
  SceneDriver g;
  g.startFirstRise();
  NewGameView& v = *g.game();
  ASSERT_EQ(v.probe().riseCount, 1);
  std::array<int, kColumns> rising{};
  // The tags are noted before the freeze, as the reference for both the frozen value, 5 higher,
  // and the thawed one.
  for (int c = 0; c < kColumns; ++c) rising[c] = v.risingTile(c)->tag();
  v.IceCallback();
  g.frames(30);  // the rise settles
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(v.tileAt(c, 0)->tag(), rising[c] + 5) << c;
  // This tile stood in row 0 before the rise pushed it up one row; its code 1 became 6 with the
  // freeze.
  EXPECT_EQ(v.tileAt(0, 1)->tag(), 6);
  // The 30 frames already run count towards the 360, so this lands on the thaw's frame.
  g.frames(kFreezeFrames - 30);  // the thaw
  ASSERT_EQ(v.probe().frozen, 0);
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(v.tileAt(c, 0)->tag(), rising[c]) << c;
  EXPECT_EQ(v.tileAt(0, 1)->tag(), 1);
}

// Tiles hopping down after a pop when the tiles are replaced: they land at once, and the
// count of falling tiles still returns to 0, so the board takes taps again.
void expectSettledAndOpen(SceneDriver& g, std::vector<std::string> board) {
  NewGameView& v = *g.game();
  // A count left above 0 would keep the board closed to taps, which the pop at the end of this
  // helper would show.
  EXPECT_EQ(v.probe().fallingCount, 0);
  // Column 0 must hold two tiles here, so each caller lays a pair with two tiles above it.
  EXPECT_EQ(v.tileAt(0, 0)->position(), cellPosition(0, 0));
  EXPECT_EQ(v.tileAt(0, 1)->position(), cellPosition(0, 1));
  EXPECT_EQ(g.boardText(), board);
  g.setBoard({"00......"});
  g.tap(SceneDriver::cell(0, 0));
  EXPECT_TRUE(g.boardText().empty()) << "taps are taken again";
}

TEST(Ice, FreezeWhileTilesFallLeavesTheBoardOpen) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  g.setBoard({"3.......", "2.......", "44......"});
  g.tap(SceneDriver::cell(0, 0));  // the pair goes; two tiles hop down
  ASSERT_EQ(g.game()->probe().fallingCount, 2);
  // Called directly, so no frame passes between the count of two falling tiles and the freeze.
  g.game()->IceCallback();
  // The falling 3 and 2 land as 8 and 7.
  expectSettledAndOpen(g, {"8.......", "7......."});
}

TEST(Ice, ThawWhileTilesFallLeavesTheBoardOpen) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  NewGameView& v = *g.game();
  v.IceCallback();
  // 357 frames here, two for the tap and one more below make 360, which puts the thaw in the
  // middle of the fall.
  g.frames(kFreezeFrames - 3);
  g.setBoard({"8.......", "7.......", "99......"});
  g.tap(SceneDriver::cell(0, 0));  // two frames: the pop comes one frame before the thaw
  ASSERT_EQ(v.probe().fallingCount, 2);
  g.frames(1);
  ASSERT_EQ(v.probe().frozen, 0);
  // The thaw makes a row rise on the next frame even if the rows were held before the freeze. They
  // are held again so that no new row joins the board the helper checks.
  g.holdRows();
  expectSettledAndOpen(g, {"3.......", "2......."});
}

TEST(Ice, EmptyCountOpensTheShopAndAnArmedBombIsDisarmedUnspent) {
  SceneDriver g([](SettingsStore& s) { s.setInt(keys::kFreezeCount, 0); });
  g.startPlaying();
  g.setBoard({"1......."});
  NewGameView& v = *g.game();
  v.IceCallback();
  EXPECT_EQ(v.probe().frozen, 0);
  EXPECT_NE(v.getChildByTag(kTagShopPanel), nullptr) << "the shop opened";
  EXPECT_EQ(v.probe().gameState, ShopOpen);
  EXPECT_EQ(g.stored(keys::kFreezeCount, 10), 0);
  EXPECT_EQ(g.stored(keys::kDaojv, 6), 6);
  // The shop has to be closed before the next part, because the ice is refused in the ShopOpen
  // state.
  v.GuanBiSHangChengCallcback();

  g.settings().setInt(keys::kFreezeCount, 2);
  v.BombCallback();
  v.IceCallback();
  EXPECT_EQ(v.probe().bombArmed, 0);
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagBombHighlight), nullptr);
  EXPECT_EQ(v.probe().frozen, 1);
  // Arming the bomb takes nothing from its count; disarming it therefore leaves all 10, while the
  // ice goes from 2 to 1.
  EXPECT_EQ(g.stored(keys::kBombCount, 10), 10);
  EXPECT_EQ(g.stored(keys::kFreezeCount, 10), 1);
}

TEST(Ice, GuideStepsAndClosedStates) {
  // Freezing, paying and thawing are separate answers: at step 5 the ice is free and no thaw is
  // scheduled, at step 7 it is paid but still has no thaw, and at step 20 it is paid and thaws.
  struct Case {
    int32_t guide;
    int32_t state;
    bool freezes;
    bool paid;
    bool thaws;
  };
  for (Case k : {Case{20, Playing, true, true, true}, Case{20, Super, true, true, true},
                 Case{5, Playing, true, false, false}, Case{7, Playing, true, true, false},
                 Case{4, Playing, false, false, false}, Case{6, Playing, false, false, false},
                 Case{20, Starting, false, false, false}, Case{20, QuitPrompt, false, false, false},
                 Case{20, Over, false, false, false}, Case{20, ShopOpen, false, false, false}}) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, k.guide); });
    g.startPlaying();
    g.holdRows();
    g.setBoard({"1......."});
    NewGameView& v = *g.game();
    // The state is forced, so each closed state is tried on the same board without playing up to
    // it.
    v.setGameState(static_cast<GameState>(k.state));
    v.IceCallback();
    EXPECT_EQ(v.probe().frozen, k.freezes ? 1 : 0) << "guide " << k.guide << " state " << k.state;
    EXPECT_EQ(g.boardText(), std::vector<std::string>{k.freezes ? "6......." : "1......."}) << k.guide;
    EXPECT_EQ(g.stored(keys::kFreezeCount, 10), k.paid ? 9 : 10) << "guide " << k.guide << " state " << k.state;
    EXPECT_EQ(g.stored(keys::kDaojv, 6), k.paid ? 5 : 6) << "guide " << k.guide << " state " << k.state;
    // A refused ice must not leave a thaw scheduled either, since that would later act on tiles
    // that were never frozen.
    EXPECT_EQ(v.isScheduled("JieDongcCallback"), k.thaws) << "guide " << k.guide << " state " << k.state;
  }
}

}  // namespace
}  // namespace pobbly
