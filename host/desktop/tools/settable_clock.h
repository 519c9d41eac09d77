// The wall clock of scripted, bot and benchmark runs: it reads what it was last set to and
// then runs on with game time (one second every 60 frames of the director it follows), so
// a run with the same settings makes the same boards however fast it goes.
#pragma once

#include <cstdint>

#include "engine/services/clock.h"

namespace pobbly {

class Director;

class SettableClock : public Clock {
 public:
  explicit SettableClock(int64_t start) : base_(start) {}

  // Counts game time from this director's frames; until then the clock stands still.
  void follow(const Director& director);
  // From now on the clock reads `seconds`, then runs on with game time.
  void set(int64_t seconds);
  // From now on (until the next set) the clock reads the real wall clock less `lead` seconds,
  // then runs on with game time, but never past the real wall clock: runs whose requests a real
  // rank server checks against its own time, where minutes of game time pass in a second.
  void startBehindWallClock(int64_t lead);
  int64_t nowSeconds() const override;

 private:
  uint64_t frame() const;
  const Director* director_ = nullptr;
  int64_t base_;
  uint64_t baseFrame_ = 0;
  bool capped_ = false;  // never past the real wall clock
};

}  // namespace pobbly
