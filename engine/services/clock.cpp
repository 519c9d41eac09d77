#include "engine/services/clock.h"

#include <ctime>

namespace pobbly {

int64_t SystemClock::nowSeconds() const { return static_cast<int64_t>(std::time(nullptr)); }

namespace {
constexpr int kSeparation = 3;    // r[i] = r[i-31] + r[i-3]
constexpr int kWarmUp = 310;      // outputs dropped after seeding (10 * degree)
constexpr int32_t kModulus = 2147483647;  // 2^31 - 1, the Park-Miller modulus
}  // namespace

void StdRandom::seed(uint32_t s) {
  if (s == 0) s = 1;
  // r[0] is the seed taken as a 32-bit integer; r[1..30] follow r[i] = 16807 * r[i-1] mod
  // (2^31 - 1), computed with Schrage's method so that nothing overflows 32 bits. The C
  // library does this arithmetic on a signed 32-bit word, so a seed above 2^31 - 1 starts
  // from a negative value; keeping the same type keeps the same sequence.
  int32_t word = static_cast<int32_t>(s);
  ring_[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < kDegree; ++i) {
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += kModulus;
    ring_[i] = static_cast<uint32_t>(word);
  }
  // r[31..33] = r[0..2] leave the ring as it is; the first generated value is r[34], whose
  // r[i-31] is r[3].
  next_ = kSeparation;
  for (int i = 0; i < kWarmUp; ++i) next();
}

int32_t StdRandom::next() {
  const int behind = (next_ + kDegree - kSeparation) % kDegree;
  const uint32_t value = ring_[next_] + ring_[behind];  // wraps modulo 2^32
  ring_[next_] = value;
  next_ = (next_ + 1) % kDegree;
  return static_cast<int32_t>(value >> 1);
}

}  // namespace pobbly
