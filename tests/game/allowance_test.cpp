// The per-game allowance of six paid prop uses, the one-use-left notice, the disabled pictures,
// and the refresh of the three count labels.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// The pictures of the control panel cut from "button/noDo.png", by position.
std::vector<Vec2> disabledPictures(NewGameView& v) {
  std::vector<Vec2> out;
  // The path is searched for inside shows() instead of compared whole, because the text also
  // changes with the cell on display, as the blinking test below relies on.
  for (auto& c : v.controlPanel()->children())
    if (c->shows().find("button/noDo.png") != std::string::npos) out.push_back(c->position());
  return out;
}

bool showsNotice(NewGameView& v) {
  for (auto& c : v.children())
    if (c->shows() == "UI/1ci.png") return true;
  return false;
}

// Each round spends one use, so the allowance runs 5, 4, 3, 2, 1, 0. The notice belongs to the
// moment one use is left, and the prop menu disappears when none is.
TEST(Allowance, TheFifthUseShowsTheNoticeAndTheSixthDisablesEveryPropButton) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  NewGameView& v = *g.game();
  for (int use = 1; use <= 6; ++use) {
    // The previous strike took both tiles away, so every round needs a new board.
    g.setBoard({"12......"});
    g.tap({205, 110});  // the air-strike button
    EXPECT_EQ(g.stored(keys::kDaojv, 6), 6 - use);
    EXPECT_FALSE(showsNotice(v)) << "the check waits for the next frame";
    // Spending only schedules UPdaoJVshiyong. The next frame runs it, it unschedules itself, and
    // only then can the notice or the disabled pictures appear.
    g.frames(1);
    EXPECT_FALSE(v.isScheduled("UPdaoJVshiyong")) << "it runs once";
    EXPECT_EQ(showsNotice(v), use == 5) << use;
    EXPECT_EQ(v.controlPanel()->getChildByTag(kTagPropMenu) == nullptr, use == 6) << use;
    if (use == 5) {
      Node* notice = v.getChildByTag(kTagRisingBanner);
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->shows(), "UI/1ci.png");
      EXPECT_EQ(notice->zOrder(), 10000);
      EXPECT_EQ(notice->position(), Vec2(240, 200));
      // The notice has to be gone before round six, whose check expects none on screen.
      g.advance(1.0);
      EXPECT_FALSE(showsNotice(v)) << "it rises, fades and goes";
    }
  }
  // One picture stands at each prop button's place, with the air strike's in the middle.
  EXPECT_EQ(disabledPictures(v), (std::vector<Vec2>{{60, 110}, {205, 110}, {345, 110}}));
  // Ten strikes owned less six used leaves 4: running out of allowance blocks the props without
  // touching what the player owns.
  EXPECT_EQ(g.stored(keys::kAirCount, 10), 4) << "the owned count is left alone";
  g.setBoard({"12......"});
  g.tap({205, 110});
  g.tap({345, 110});
  EXPECT_EQ(g.boardText(), std::vector<std::string>{"12......"}) << "no prop works any more";
  EXPECT_EQ(v.probe().frozen, 0);
}

TEST(Allowance, DisabledPicturesBlinkBetweenTheirTwoCells) {
  SceneDriver g;
  g.startPlaying();
  g.settings().setInt(keys::kDaojv, 0);
  NewGameView& v = *g.game();
  // Calling the check directly with a stored allowance of 0 brings up the pictures without playing
  // six strikes first.
  v.UPdaoJVshiyong();
  std::vector<std::string> first, later;
  for (auto& c : v.controlPanel()->children())
    if (c->shows().find("button/noDo.png") != std::string::npos) first.push_back(c->shows());
  g.advance(0.5);
  for (auto& c : v.controlPanel()->children())
    if (c->shows().find("button/noDo.png") != std::string::npos) later.push_back(c->shows());
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(later.size(), 3u);
  // The two lists are matched by index, which works because both are collected in child order from
  // the same panel.
  for (int i = 0; i < 3; ++i) EXPECT_NE(first[i], later[i]) << i;
}

TEST(Allowance, AContinuedGameReactsToTheStoredAllowanceOnceTheCountdownHasEnded) {
  struct Case {
    int32_t allowance;
    bool disabled;
    bool notice;
  };
  // Zero and a negative allowance both disable the buttons, exactly 1 brings the notice, and 3
  // changes nothing.
  for (Case k : {Case{0, true, false}, Case{-2, true, false}, Case{1, false, true}, Case{3, false, false}}) {
    SceneDriver g;
    g.startPlaying();
    // Stored right before the continued game opens. Opening with kEnterNewGame instead would put
    // six back, as the next test shows.
    g.settings().setInt(keys::kDaojv, k.allowance);
    g.openGame(keys::kEnterContinue);
    g.advance(2.8);
    NewGameView& v = *g.game();
    EXPECT_NE(v.controlPanel()->getChildByTag(kTagPropMenu), nullptr) << "not before the countdown ends";
    // A single frame separates the two looks at the panel: the menu still stands after 2.8 s, and
    // one frame later the stored allowance has taken effect.
    g.frames(1);
    EXPECT_EQ(v.controlPanel()->getChildByTag(kTagPropMenu) == nullptr, k.disabled) << k.allowance;
    EXPECT_EQ(disabledPictures(v).size(), k.disabled ? 3u : 0u) << k.allowance;
    EXPECT_EQ(showsNotice(v), k.notice) << k.allowance;
    EXPECT_EQ(g.stored(keys::kDaojv, 6), k.allowance) << "a continued game keeps its allowance";
  }
}

TEST(Allowance, ANewGameRestoresSixUsesAfterAGameThatSpentThemAll) {
  SceneDriver g;
  g.startPlaying();
  g.settings().setInt(keys::kDaojv, 0);
  g.openGame(keys::kEnterNewGame);
  // The countdown takes 2.8 s and the opening move another 0.5 s. Only then is the state Playing,
  // and the strike below would be refused in Starting.
  g.advance(3.3);
  EXPECT_EQ(g.stored(keys::kDaojv, 0), 6);
  EXPECT_TRUE(g.settings().dirtyKeys().empty()) << "flushed";
  NewGameView& v = *g.game();
  g.holdRows();
  g.setBoard({"12......"});
  g.tap({205, 110});
  g.frames(1);
  EXPECT_TRUE(g.boardText().empty());
  EXPECT_NE(v.controlPanel()->getChildByTag(kTagPropMenu), nullptr);
  EXPECT_EQ(g.stored(keys::kDaojv, 0), 5);
}

TEST(Allowance, CountRefreshShowsTheStoredCountsOnTheNextFrameAndRecreatesNoMissingLabel) {
  SceneDriver g;
  g.startPlaying();
  NewGameView& v = *g.game();
  g.settings().setInt(keys::kBombCount, 13);
  g.settings().setInt(keys::kAirCount, 0);
  g.settings().setInt(keys::kFreezeCount, 27);
  // The air label is taken away before the refresh, which must update the two labels still there
  // and leave this one absent.
  v.controlPanel()->removeChildByTag(kTagAirCount);
  v.schedule("UpDaoJvCount", 0, [&v] { v.UpDaoJvCount(); });
  g.frames(1);
  // The refresh takes itself off the schedule after one run, though it was scheduled with an
  // interval of 0.
  EXPECT_FALSE(v.isScheduled("UpDaoJvCount"));
  struct Case {
    int tag;
    const char* text;
    Vec2 at;
  };
  for (Case k : {Case{kTagBombCount, "13", {145, 110}}, Case{kTagIceCount, "27", {430, 110}}}) {
    auto* label = dynamic_cast<LabelAtlas*>(v.controlPanel()->getChildByTag(k.tag));
    ASSERT_NE(label, nullptr) << k.tag;
    EXPECT_EQ(label->string(), k.text);
    EXPECT_EQ(label->position(), k.at);
    EXPECT_FLOAT_EQ(label->scale(), 0.75f);
    EXPECT_EQ(label->zOrder(), 0);
  }
  EXPECT_EQ(v.controlPanel()->getChildByTag(kTagAirCount), nullptr);
}

}  // namespace
}  // namespace pobbly
