/*
 * Derives the time from a base in seconds plus the whole seconds' worth of frames counted since
 * that base was taken.
 */
#include "host/desktop/settable_clock.h"

#include "engine/core/director.h"

namespace pobbly {

namespace {
constexpr uint64_t kFramesPerSecond = 60;
}

void SettableClock::follow(const Director& director) {
  // Read before the director changes, so the time carries over without a jump.
  int64_t now = nowSeconds();
  director_ = &director;
  set(now);
}

void SettableClock::set(int64_t seconds) {
  base_ = seconds;
  baseFrame_ = frame();
}

int64_t SettableClock::nowSeconds() const {
  return base_ + static_cast<int64_t>((frame() - baseFrame_) / kFramesPerSecond);
}

uint64_t SettableClock::frame() const { return director_ ? director_->frameIndex() : 0; }

}  // namespace pobbly
