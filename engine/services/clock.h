// Wall clock in whole seconds, and the seeded pseudo-random generator.
#pragma once

#include <array>
#include <cstdint>

namespace pobbly {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowSeconds() const = 0;
};

class SystemClock : public Clock {
 public:
  int64_t nowSeconds() const override;
};

// Test double and replay clock: reads whatever was set last.
class FixedClock : public Clock {
 public:
  explicit FixedClock(int64_t now = 1700000000) : now_(now) {}
  int64_t nowSeconds() const override { return now_; }
  void set(int64_t now) { now_ = now; }
  void advance(int64_t seconds) { now_ += seconds; }

 private:
  int64_t now_;
};

// Seed, then draw. Draws are non-negative 31-bit integers.
class Random {
 public:
  virtual ~Random() = default;
  virtual void seed(uint32_t s) = 0;
  virtual int32_t next() = 0;
};

// The C library's standard generator, bit for bit: the additive feedback generator of
// srand()/rand() in glibc (degree 31, seeded by a Park-Miller sequence, first 310 outputs
// dropped). Fixing the algorithm makes boards the same on every platform for one clock.
class StdRandom : public Random {
 public:
  StdRandom() { seed(1); }
  void seed(uint32_t s) override;
  int32_t next() override;

 private:
  // The last 31 values r[i-31] .. r[i-1] of the sequence, kept as a ring: the slot of r[i-31]
  // is next_ (it is overwritten by r[i]), r[i-3] sits three slots behind.
  static constexpr int kDegree = 31;
  std::array<uint32_t, kDegree> ring_{};
  int next_ = 0;
};

}  // namespace pobbly
