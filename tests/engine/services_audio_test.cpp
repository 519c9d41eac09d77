/*
 * Runs the SDL audio engine against a temporary assets folder that holds one generated WAV, with
 * SDL's driver picked through an environment variable where a test needs a certain one. The tests
 * build an engine with open or create, call it, and judge the result mostly by the lines it leaves
 * in the recording log, as the play and stop calls give nothing back here. SDL and SDL_mixer keep
 * their state per process, so an engine has to be gone before the next test can count on a fresh
 * start.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/services/log.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Copies the old value before setenv, which may invalidate the pointer getenv returned. The name
  // is kept as a bare pointer, so it must outlive this object; the tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set, which differs from set but empty, so it is
    // removed again.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A folder of assets with one short silent WAV effect and one WAV used as music.
class SdlAudioTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "music");
    writeSilentWav(root / "music" / "click.wav");
  }

  static void writeSilentWav(const fs::path& path) {
    const uint32_t samples = 4410, rate = 44100;
    const uint32_t dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data
    // header make 36. With 4410 two-byte samples that is 36 + 8820 = 8856. Numbers go out in host
    // byte order, so this needs a little-endian machine.
    out.write("RIFF", 4), u32(36 + dataBytes), out.write("WAVE", 4);
    // PCM, one channel, 44100 samples and 88200 bytes a second, 2 bytes a frame, 16 bits a sample.
    out.write("fmt ", 4), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out.write("data", 4), u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(0);
  }

  int linesContaining(const std::string& what) const {
    int n = 0;
    // Adds one per matching line, however often the text occurs in it.
    for (const auto& l : log.lines) n += l.find(what) != std::string::npos;
    return n;
  }

  TempDir temp;
  // Refers into temp, so temp must stay declared before it.
  const fs::path& root = temp.path;
  RecordingLog log;
};

TEST_F(SdlAudioTest, OpensOnTheDummyDriverAndPlaysAnEffectAndMusic) {
  // Declared before the engine and so destroyed after it: the driver setting holds until the
  // engine has closed.
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto audio = SdlAudio::open(root.string(), log);
  ASSERT_TRUE(audio);
  auto* sdl = dynamic_cast<SdlAudio*>(audio.get());
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(sdl->hasDevice());

  audio->playEffect("music/click.wav");
  audio->playEffect("music/click.wav");
  audio->pauseAllEffects();
  audio->resumeAllEffects();
  audio->stopAllEffects();
  audio->playBackgroundMusic("music/click.wav", true);
  audio->pauseBackgroundMusic();
  audio->resumeBackgroundMusic();
  audio->playBackgroundMusic("music/click.wav", false);  // replaces the first track
  audio->stopBackgroundMusic();
  // The message is evaluated only on failure, when there is a line for front() to return.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SdlAudioTest, MissingFilesPlayNothingAndAreReportedOnce) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto audio = SdlAudio::open(root.string(), log);
  ASSERT_TRUE(dynamic_cast<SdlAudio&>(*audio).hasDevice());

  for (int i = 0; i < 3; ++i) audio->playEffect("music/none.mp3");
  EXPECT_EQ(linesContaining("music/none.mp3"), 1);

  audio->playBackgroundMusic("music/click.wav", true);
  audio->playBackgroundMusic("music/no-music.mp3", true);
  EXPECT_EQ(linesContaining("music/no-music.mp3"), 1);
  // The missing track still stopped the one before it, and the controls stay harmless.
  audio->pauseBackgroundMusic();
  audio->resumeBackgroundMusic();
  audio->stopBackgroundMusic();
  audio->playEffect("music/click.wav");
  // One line for each of the two missing files; the controls and the click add none.
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SdlAudioTest, WithoutADeviceEveryCallIsSilent) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  auto audio = SdlAudio::open(root.string(), log);
  ASSERT_TRUE(audio);
  EXPECT_FALSE(dynamic_cast<SdlAudio&>(*audio).hasDevice());
  EXPECT_EQ(linesContaining("staying silent"), 1);

  audio->playEffect("music/click.wav");
  audio->playEffect("music/none.mp3");
  audio->pauseAllEffects();
  audio->resumeAllEffects();
  audio->stopAllEffects();
  audio->playBackgroundMusic("music/click.wav", true);
  audio->pauseBackgroundMusic();
  audio->resumeBackgroundMusic();
  audio->stopBackgroundMusic();
  EXPECT_EQ(log.lines.size(), 1u) << "a silent engine does not try to load files";
}

// A window's engine opens nothing until asked: SDL_mixer and the device open with openDevice,
// once, or with the first call that needs them, which then plays.
TEST_F(SdlAudioTest, OpensTheDeviceWhenAskedOrWithTheFirstCall) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto early = SdlAudio::create(root.string(), log);
  EXPECT_FALSE(early->opened());
  EXPECT_FALSE(early->hasDevice());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "nothing of the audio started before it was asked for";
  early->playEffect("music/click.wav");
  EXPECT_TRUE(early->opened());
  ASSERT_TRUE(early->hasDevice());
  // Counts playing channels; the click lasts 0.1 s, so this must follow soon after the call.
  EXPECT_EQ(Mix_Playing(-1), 1) << "the first call plays once the device is open";
  early.reset();

  auto asked = SdlAudio::create(root.string(), log);
  asked->openDevice();
  asked->openDevice();
  EXPECT_TRUE(asked->hasDevice());
  asked->playBackgroundMusic("music/click.wav", true);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SdlAudioTest, WithoutSdlMixerEveryCallIsSilentAndTheReasonIsSaidOnce) {
  auto audio = SdlAudio::create(root.string(), log, "libSDL2_mixer-not-here.so.0");
  audio->playEffect("music/click.wav");
  audio->playBackgroundMusic("music/click.wav", true);
  audio->stopAllEffects();
  audio->stopBackgroundMusic();
  EXPECT_TRUE(audio->opened());
  EXPECT_FALSE(audio->hasDevice());
  // Stops the test here on a mismatch, as the checks below index the first line.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("cannot open libSDL2_mixer-not-here.so.0"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("staying silent"), std::string::npos) << log.lines[0];
}

TEST_F(SdlAudioTest, CanBeOpenedAgainAfterClosing) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  // Each pass destroys its engine at the end, so the second opening follows a full close.
  for (int i = 0; i < 2; ++i) {
    auto audio = SdlAudio::open(root.string(), log);
    EXPECT_TRUE(dynamic_cast<SdlAudio&>(*audio).hasDevice()) << "opening " << i;
    audio->playEffect("music/click.wav");
  }
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace pobbly
