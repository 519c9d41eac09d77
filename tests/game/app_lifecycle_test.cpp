// Launch, background and foreground, the surface entry, and the base layer's sounds and
// host strings.
#include <gtest/gtest.h>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/app/game_application.h"
#include "game/app/logo.h"
#include "game/store/keys.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;

TEST(Launch, SetsUpTheMainLoopAndOpensOnTheSplash) {
  SceneDriver g(SceneDriver::FreshInstall{});
  g.boot(1080, 1920);
  Director& d = g.director();
  EXPECT_TRUE(d.hasView());
  EXPECT_FALSE(d.displayStats());
  EXPECT_DOUBLE_EQ(d.animationInterval(), 1.0 / 60.0);
  // The design size stays 480 x 854 whatever the surface measures; here the surface is 1080 x
  // 1920.
  EXPECT_EQ(d.view().designResolution(), (Size{480, 854}));
  EXPECT_EQ(d.view().policy(), ResolutionPolicy::ExactFit);
  EXPECT_NE(g.layer<Logo>(), nullptr);
  EXPECT_FALSE(g.settings().values().count(keys::kJiaocheng)) << "a fresh installation starts the guide at step 0";
}

// The window decodes the pictures the application names ahead of the launch: they are the ones
// its first frame draws, all of them and no other.
TEST(Launch, TheFirstScreensPicturesAreThoseTheFirstFrameDraws) {
  SceneDriver g(SceneDriver::FreshInstall{});
  // This second application is only asked for its list of pictures. The one that runs is made by
  // boot() further down.
  GameApplication named(g.director());
  const std::vector<std::string> pictures = named.firstScreenPictures();
  ASSERT_FALSE(pictures.empty());
  // Must come before boot(), so that the first frame finds the pixels already decoded.
  g.director().textures().decodeAhead(pictures);
  g.boot();
  test::RecordingRenderer r;
  g.director().draw(r);
  // Works together with the loop below: every named picture has to be uploaded, and since the
  // totals match, there is no room for an upload of some other picture.
  EXPECT_EQ(r.uploads.size(), pictures.size()) << "the first frame draws other pictures too";
  for (const std::string& p : pictures) {
    auto tex = g.director().textures().find(p);
    ASSERT_NE(tex, nullptr) << p;
    EXPECT_EQ(tex->state(), TextureState::Uploaded)
        << p << " is not drawn in the first frame, or its pixels decoded ahead were not taken";
  }
}

TEST(Launch, ExactFitStretchesEachAxisOnItsOwn) {
  SceneDriver g;
  g.boot(960, 1000);  // not 480:854 in proportion
  DrawingView& v = g.director().view();
  EXPECT_FLOAT_EQ(v.scaleX(), 2.0f);
  // The vertical factor is about 1.17 against 2 across, so a picture is stretched more in width
  // than in height.
  EXPECT_FLOAT_EQ(v.scaleY(), 1000.0f / 854.0f);
  // The surface counts y downwards from its top edge and the design space upwards from the bottom,
  // so the surface's top right corner (960, 0) becomes (480, 854).
  Vec2 corner = v.toDesign(960, 0);
  EXPECT_FLOAT_EQ(corner.x, 480);
  EXPECT_FLOAT_EQ(corner.y, 854);
}

// The countdown lasts 2.8 s, which is 168 frames at 60 per second. It is split here around a stay
// in the background to show that it counts frames run and not time passed.
TEST(Lifecycle, BackgroundFreezesTheSceneAndForegroundResumesIt) {
  SceneDriver g;
  g.bootToGame();
  g.advance(1.0);
  uint64_t frame = g.director().frameIndex();
  g.entry->application()->applicationDidEnterBackground();
  EXPECT_EQ(g.audio().calls.back().op, "pauseBackgroundMusic");
  // Ten seconds would be 600 frames in the foreground; the frame index must not move at all.
  g.advance(10);
  EXPECT_EQ(g.director().frameIndex(), frame) << "no frame runs in the background";
  g.entry->application()->applicationWillEnterForeground();
  g.frames(106);  // with the scene's first frame and the second before: 167 frames of countdown
  EXPECT_NE(g.findByTag(game::kTagShade), nullptr) << "the countdown continues where it stopped";
  // Frame 168 is the one that completes the 2.8 s.
  g.frames(1);
  EXPECT_EQ(g.findByTag(game::kTagShade), nullptr) << "and ends 2.8 s of running time after the start";
}

TEST(Lifecycle, ForegroundHonoursTheSwitches) {
  struct Case {
    bool sound, music;
    const char* effects;
    const char* musicOp;
  };
  // The two switches act independently: a switch that is on resumes its channel, and one that is
  // off stops it. The effects call comes before the music call in every case.
  for (Case c : {Case{true, true, "resumeAllEffects", "resumeBackgroundMusic"},
                 Case{false, true, "stopAllEffects", "resumeBackgroundMusic"},
                 Case{true, false, "resumeAllEffects", "stopBackgroundMusic"},
                 Case{false, false, "stopAllEffects", "stopBackgroundMusic"}}) {
    SceneDriver g([&](SettingsStore& s) {
      s.setBool(keys::kSoundisOpen, c.sound);
      s.setBool(keys::kMusicisOpen, c.music);
    });
    g.boot();
    g.entry->application()->applicationDidEnterBackground();
    // Drops what the launch and the move to the background recorded, so that exactly the two calls
    // made on return are left to count.
    g.audio().calls.clear();
    g.entry->application()->applicationWillEnterForeground();
    ASSERT_EQ(g.audio().calls.size(), 2u);
    EXPECT_EQ(g.audio().calls[0].op, c.effects);
    EXPECT_EQ(g.audio().calls[1].op, c.musicOp) << "music off stays stopped, not paused";
  }
}

TEST(SurfaceEntry, ASecondSurfaceReloadsButMakesNoSecondApplication) {
  SceneDriver g;
  g.boot();
  g.advance(3.0);
  Scene* before = g.scene();
  uint64_t frame = g.director().frameIndex();
  // A surface created while the application already runs must keep the scene object and the frame
  // index as they are. What it does add is a posted event_come_to_foreground.
  g.entry->surfaceCreated(720, 1280);
  EXPECT_EQ(g.entry->applicationsCreated(), 1);
  EXPECT_EQ(g.scene(), before);
  EXPECT_EQ(g.director().frameIndex(), frame);
  ASSERT_FALSE(g.director().notifications().posted().empty());
  EXPECT_EQ(g.director().notifications().posted().back(), "event_come_to_foreground");
}

TEST(BaseLayer, SoundAndMusicFollowTheSwitchesAtEveryCall) {
  SceneDriver g;
  g.bootToGame();
  NewGameView* layer = g.game();
  g.audio().calls.clear();
  layer->playSoundEffect("music/click.mp3");
  // Changed after the layer was built, so the layer must read the switch at the time of the call.
  // With it off, the same request turns into stopAllEffects and nothing is played.
  g.settings().setBool(keys::kSoundisOpen, false);
  layer->playSoundEffect("music/click.mp3");
  g.settings().setBool(keys::kMusicisOpen, false);
  layer->playBackgroundMusic("music/bg.mp3", true);
  using C = RecordingAudio::Call;
  std::vector<C> expected{{"playEffect", "music/click.mp3"}, {"stopAllEffects", ""}, {"stopBackgroundMusic", ""}};
  EXPECT_EQ(g.audio().calls, expected);
}

TEST(BaseLayer, GameSceneStartsItsMusicOnlyWithTheMusicSwitchOn) {
  for (bool music : {true, false}) {
    SceneDriver g([&](SettingsStore& s) { s.setBool(keys::kMusicisOpen, music); });
    g.boot();
    ASSERT_TRUE(g.waitFor<MainActivity>());
    g.audio().calls.clear();
    ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
    g.frames(1);
    ASSERT_NE(g.game(), nullptr);
    using C = RecordingAudio::Call;
    // The clicks of the button, then the game scene's music.
    std::vector<C> music_calls;
    // Button clicks are recorded in the same list, so only operations with BackgroundMusic in
    // their name are kept, which covers playing as well as stopping.
    for (const C& c : g.audio().calls)
      if (c.op.find("BackgroundMusic") != std::string::npos) music_calls.push_back(c);
    ASSERT_EQ(music_calls.size(), 2u);
    // The music is stopped once whatever the switch says; only the second call depends on it. With
    // music off, that makes two stops in a row.
    EXPECT_EQ(music_calls[0], (C{"stopBackgroundMusic", ""}));
    C expected = music ? C{"playBackgroundMusic", "music/musicbg.mp3", true} : C{"stopBackgroundMusic", ""};
    EXPECT_EQ(music_calls[1], expected);
  }
}

TEST(BaseLayer, AddSpriteAddsNothingForAMissingImage) {
  SceneDriver g;
  g.bootToGame();
  NewGameView* layer = g.game();
  size_t before = layer->children().size();
  // The result is null and the child count is unchanged, so callers have to check the pointer
  // before using the sprite.
  EXPECT_EQ(layer->addSprite("UI/no-such-picture.png", {1, 2}, 3), nullptr);
  EXPECT_EQ(layer->children().size(), before);
  Sprite* s = layer->addSprite("UI/x.png", {110, 110}, 7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->position(), Vec2(110, 110));
  EXPECT_EQ(s->zOrder(), 7);
  EXPECT_EQ(s->tag(), kNoTag);
}

TEST(HostStrings, ChineseTextBecomesItsUtf8BytesAndEmptyBecomesNothing) {
  SceneDriver g;
  RegistryHostBridge& host = g.host();
  auto text = BasicActivity::JstringToChar(host, host.newString("泡泡 Jim"));
  // The returned pointer owns the bytes. Null stands for both an empty host string and no value at
  // all, so a caller cannot tell these two apart.
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "泡泡 Jim");
  EXPECT_EQ(BasicActivity::JstringToChar(host, host.newString("")), nullptr);
  EXPECT_EQ(BasicActivity::JstringToChar(host, HostValue{}), nullptr);
}

TEST(HostCalls, MissingMethodsGiveNothingAndPresentOnesPassTheirValues) {
  SceneDriver g([](SettingsStore& s) {
    s.setString(keys::kName, "小明");
    s.setInt(keys::kMaxNum, 12300);
  });
  g.bootToGame();
  NewGameView* layer = g.game();
  // Asked before anything is registered, so the host has no such method yet; the answer is null
  // and not a failure.
  EXPECT_EQ(layer->getImei(), nullptr);
  EXPECT_EQ(layer->getSetSign(), nullptr);
  std::vector<std::string> seen;
  // Methods are found by class, name and JNI signature together. This signature means no arguments
  // and a String result; the one for setSign takes a String and an int.
  g.host().registerStatic(kHostClass, "getItem", "()Ljava/lang/String;",
                          [](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString("device-1"); });
  g.host().registerStatic(kHostClass, "getTime", "()Ljava/lang/String;",
                          [](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString(""); });
  g.host().registerStatic(kHostClass, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;",
                          [&](RegistryHostBridge& b, const std::vector<HostValue>& args) {
                            // A handle that holds no text is recorded as "?", which then fails the
                            // comparison below. at() and std::get throw if an argument is missing
                            // or has another type.
                            seen.push_back(b.text(args.at(0)).value_or("?"));
                            seen.push_back(std::to_string(std::get<int32_t>(args.at(1))));
                            return b.newString("sig");
                          });
  auto imei = layer->getImei();
  ASSERT_NE(imei, nullptr);
  EXPECT_STREQ(imei.get(), "device-1");
  EXPECT_EQ(layer->getTime(), nullptr) << "an empty answer is nothing";
  auto sign = layer->getSetSign();
  ASSERT_NE(sign, nullptr);
  // The stored player name and best score are what getSetSign hands to setSign, in that order.
  EXPECT_EQ(seen, (std::vector<std::string>{"小明", "12300"}));
  // The identifier returned by getItem must not turn up in any log line.
  for (const auto& line : g.world.log->lines) EXPECT_EQ(line.find("device-1"), std::string::npos);
}

}  // namespace
}  // namespace pobbly
