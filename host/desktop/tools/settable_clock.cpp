/*
 * Computes the time as a base plus whole seconds of frames counted since the base was set.
 */
#include "host/desktop/tools/settable_clock.h"

#include <algorithm>
#include <ctime>

#include "engine/core/director.h"

namespace pobbly {

namespace {
constexpr uint64_t kFramesPerSecond = 60;
}

void SettableClock::follow(const Director& director) {
  // Read first: once director_ changes, frame() counts from another director.
  int64_t now = nowSeconds();
  director_ = &director;
  set(now);
}

void SettableClock::set(int64_t seconds) {
  base_ = seconds;
  baseFrame_ = frame();
  capped_ = false;
}

void SettableClock::startBehindWallClock(int64_t lead) {
  set(static_cast<int64_t>(std::time(nullptr)) - lead);
  // After set(), which clears it.
  capped_ = true;
}

int64_t SettableClock::nowSeconds() const {
  // A base of 1000 set at frame 30 reads 1002 at frame 150.
  const int64_t t = base_ + static_cast<int64_t>((frame() - baseFrame_) / kFramesPerSecond);
  return capped_ ? std::min(t, static_cast<int64_t>(std::time(nullptr))) : t;
}

uint64_t SettableClock::frame() const { return director_ ? director_->frameIndex() : 0; }

}  // namespace pobbly
