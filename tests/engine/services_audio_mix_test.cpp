// The real audio's mix, recorded after SDL_mixer has mixed it (SDL's dummy driver plays it in
// real time): a blast and two pops over the game's music stay below full scale.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/services/log.h"

namespace pobbly {
namespace {

struct Recording {
  std::mutex lock;
  std::vector<int16_t> samples;
};

void record(void* udata, Uint8* stream, int len) {
  auto* r = static_cast<Recording*>(udata);
  std::lock_guard<std::mutex> hold(r->lock);
  auto* s = reinterpret_cast<const int16_t*>(stream);
  r->samples.insert(r->samples.end(), s, s + len / 2);
}

TEST(AudioMix, ABlastAndPopsOverTheMusicDoNotClip) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  RecordingLog log;
  auto audio = SdlAudio::open(POBBLY_DEFAULT_ASSETS, log);
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&frequency, &format, &channels)) GTEST_SKIP() << "no audio device";
  ASSERT_EQ(format, AUDIO_S16SYS);
  Recording rec;
  Mix_SetPostMix(record, &rec);
  audio->playBackgroundMusic("music/bg.mp3", true);
  SDL_Delay(300);
  audio->playEffect("music/zhadan.mp3");
  audio->playEffect("music/xiaochu.mp3");
  audio->playEffect("music/xiaochu.mp3");
  SDL_Delay(1500);
  Mix_SetPostMix(nullptr, nullptr);
  std::lock_guard<std::mutex> hold(rec.lock);
  ASSERT_GT(rec.samples.size(), size_t(frequency));  // over half a second of stereo
  int peak = 0;
  long atFullScale = 0;
  for (int16_t s : rec.samples) {
    peak = std::max(peak, std::abs(int(s)));
    if (s >= 32767 || s <= -32768) ++atFullScale;
  }
  double dbfs = 20 * std::log10(std::max(peak, 1) / 32768.0);
  RecordProperty("peak_dbfs", std::to_string(dbfs));
  std::printf("mix peak %d (%.2f dBFS) over %zu samples\n", peak, dbfs, rec.samples.size());
  EXPECT_EQ(atFullScale, 0) << "samples clipped at full scale";
  EXPECT_LT(dbfs, -1.0) << "headroom left";
  EXPECT_GT(dbfs, -12.0) << "the effects are still heard";
}

}  // namespace
}  // namespace pobbly
