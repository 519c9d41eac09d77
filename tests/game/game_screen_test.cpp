// The game screen as built, the countdown into play, and the two switches.
#include <gtest/gtest.h>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

std::string labelText(Node* n) {
  auto* l = dynamic_cast<LabelAtlas*>(n);
  return l ? l->string() : "<none>";
}

TEST(Screen, FreshInstallationShowsItsDefaults) {
  SceneDriver g;
  g.bootToGame();
  Node* panel = g.findByTag(kTagControlPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->position(), Vec2(240, 427));
  EXPECT_EQ(panel->zOrder(), kZControlPanel);
  struct Case {
    int tag;
    const char* text;
    Vec2 at;
    float scale;
  };
  for (Case k : {Case{kTagBombCount, "10", {145, 110}, 0.75f}, Case{kTagAirCount, "10", {290, 110}, 0.75f},
                 Case{kTagIceCount, "10", {430, 110}, 0.75f}, Case{kTagCoinBalance, "500", {145, 35}, 0.75f},
                 Case{kTagScoreLabel, "0", {240, 755}, 0.6f}}) {
    // The labels are looked up as children of the panel. A missing one ends the whole test here,
    // since the checks below dereference it; the streamed tag tells which row failed.
    Node* n = panel->getChildByTag(k.tag);
    ASSERT_NE(n, nullptr) << k.tag;
    // labelText returns a std::string, so this compares characters, not the address held in
    // k.text.
    EXPECT_EQ(labelText(n), k.text) << k.tag;
    EXPECT_EQ(n->position(), k.at) << k.tag;
    EXPECT_FLOAT_EQ(n->scale(), k.scale) << k.tag;
    EXPECT_EQ(n->anchorPoint(), Vec2(0.5f, 0.5f)) << k.tag;
  }
  Node* frame = g.findByTag(kTagBoardFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->position(), Vec2(240, 423));
  EXPECT_EQ(frame->zOrder(), kZBoardFrame);
  EXPECT_NE(panel->getChildByTag(kTagPropMenu), nullptr);
  EXPECT_EQ(g.findByTag(kTagShade)->zOrder(), kZShade);
}

TEST(Screen, GuidedFirstGamePutsTheBoardAboveTheDarkOverlay) {
  // Step 1 is the guided first game and step 20 lies past the guide's end, so the pair covers the
  // raised board with its overlay and the ordinary board without it.
  for (int step : {1, 20}) {
    SceneDriver g([&](SettingsStore& s) { s.setInt(keys::kJiaocheng, step); });
    g.bootToGame();
    EXPECT_EQ(g.game()->board()->zOrder(), step == 1 ? kZBoardGuided : kZBoard);
    bool overlay = false;
    for (auto& c : g.game()->children()) overlay |= c->shows() == "UI/yingying1.png";
    EXPECT_EQ(overlay, step == 1);
  }
}

TEST(Countdown, ThreeTwoOneStartWithTheirSoundsThenPlay) {
  SceneDriver g([](SettingsStore& s) { s.setInt(keys::kJiaocheng, 20); });
  g.bootToGame();
  // The countdown picture is found by its z order, because the picture shown there changes; an
  // empty string means that none is on the layer.
  auto shown = [&] {
    for (auto& c : g.game()->children())
      if (c->zOrder() == kZCountdown) return c->shows();
    return std::string();
  };
  std::vector<std::string> pictures;
  // f takes the values 0, 42, 84 and 126. The first pass runs one frame and the others 42, so the
  // samples fall 1, 43, 85 and 127 frames after the boot, one for each picture.
  for (int f = 0; f < 168; f += 42) {
    g.frames(f == 0 ? 1 : 42);
    pictures.push_back(shown());
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{"UI/3miao.png", "UI/2miao.png", "UI/1miao.png", "UI/start.png"}));
  // After the new-game button's two clicks.
  EXPECT_EQ(g.effects(), (std::vector<std::string>{"music/click.mp3", "music/click.avi", "music/321.mp3",
                                                   "music/321.mp3", "music/V_ready.mp3"}));
  // After 127 frames the start picture is up, but the game has not yet entered play.
  EXPECT_EQ(g.game()->probe().gameState, Starting);
}

TEST(Switches, FirstItemFollowsTheStoredSetting) {
  for (bool on : {true, false}) {
    SceneDriver g([&](SettingsStore& s) {
      s.setBool(keys::kMusicisOpen, on);
      s.setBool(keys::kSoundisOpen, on);
    });
    g.bootToGame();
    Scene& s = *g.director().currentScene();
    EXPECT_EQ(findVisibleItemShowing(s, on ? "button/music.png" : "button/music-off.png") != nullptr, true);
    EXPECT_EQ(findVisibleItemShowing(s, on ? "button/sound.png" : "button/sound-off.png") != nullptr, true);
  }
}

TEST(Switches, SoundOffClicksThenPausesAndSoundOnResumesWithoutAClick) {
  SceneDriver g;
  g.bootToGame();
  ASSERT_TRUE(g.waitFor<NewGameView>());  // the cross-fade in holds input
  // Drops the calls made while booting, because the whole list is compared below.
  g.audio().calls.clear();
  ASSERT_TRUE(g.pressMenuItem("button/sound.png"));
  using C = RecordingAudio::Call;
  // The order counts: the click is played first, then the effects are paused.
  std::vector<C> off{{"playEffect", "music/click.mp3"}, {"pauseAllEffects", ""}};
  EXPECT_EQ(g.audio().calls, off);
  // The fallback is the opposite of the expected value, so a setting that was never stored fails
  // the check too.
  EXPECT_FALSE(g.settings().getBool(keys::kSoundisOpen, true));
  g.audio().calls.clear();
  ASSERT_TRUE(g.pressMenuItem("button/sound-off.png"));
  // The effects are stopped before they are resumed, and the exact list also proves that no click
  // is played.
  std::vector<C> on{{"stopAllEffects", ""}, {"resumeAllEffects", ""}};
  EXPECT_EQ(g.audio().calls, on);
  EXPECT_TRUE(g.settings().getBool(keys::kSoundisOpen, false));
}

TEST(Switches, MusicOnRestartsTheGameTrackFromItsStartAndNoSwitchFlushes) {
  SceneDriver g;
  g.bootToGame();
  ASSERT_TRUE(g.waitFor<NewGameView>());  // the cross-fade in holds input
  // The boot may have flushed already, so the count is compared with this starting value and not
  // with zero.
  int flushes = g.settings().flushCount();
  ASSERT_TRUE(g.pressMenuItem("button/music.png"));
  EXPECT_EQ(g.audio().calls.back().op, "pauseBackgroundMusic");
  ASSERT_TRUE(g.pressMenuItem("button/music-off.png"));
  RecordingAudio::Call restart{"playBackgroundMusic", "music/musicbg.mp3", true};
  EXPECT_EQ(g.audio().calls.back(), restart);
  EXPECT_EQ(g.settings().flushCount(), flushes);
  EXPECT_TRUE(g.settings().getBool(keys::kMusicisOpen, false));
}

TEST(ResultPanel, PlayAgainButtonStartsANewGame) {
  SceneDriver g;
  g.startPlaying();
  // The first string is the top row, so a single tile up there is enough to end the game.
  g.setBoard(
      {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
  g.advance(3.6);
  ASSERT_EQ(g.game()->probe().gameState, Over);
  // Kept for the comparison of addresses below and not dereferenced after the new game replaces
  // it.
  NewGameView* old = g.game();
  EXPECT_TRUE(g.pressMenuItem("button/playAgain.png"));
  g.advance(0.6);
  ASSERT_NE(g.game(), nullptr);
  EXPECT_NE(g.game(), old);
  EXPECT_EQ(g.game()->probe().gameState, Starting);
}

}  // namespace
}  // namespace pobbly
