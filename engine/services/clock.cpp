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
  // The sequence is written out flat, r[0] to r[343], so the warm-up is a run of additions
  // with no ring arithmetic: seeding is called several times a row, and this is most of it.
  // r[0] is the seed taken as a 32-bit integer; r[1..30] follow r[i] = 16807 * r[i-1] mod
  // (2^31 - 1), computed with Schrage's method so that nothing overflows 32 bits. The C
  // library does this arithmetic on a signed 32-bit word, so a seed above 2^31 - 1 starts
  // from a negative value; keeping the same type keeps the same sequence.
  constexpr int kLast = kDegree + kSeparation + kWarmUp - 1;  // r[343], the last value dropped
  std::array<uint32_t, kLast + 1> r;
  int32_t word = static_cast<int32_t>(s);
  r[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < kDegree; ++i) {
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += kModulus;
    r[i] = static_cast<uint32_t>(word);
  }
  // r[31..33] = r[0..2]; from r[34] on, r[i] = r[i-31] + r[i-3] (wrapping modulo 2^32), and
  // the first 310 of those are dropped.
  for (int i = kDegree; i < kDegree + kSeparation; ++i) r[i] = r[i - kDegree];
  for (int i = kDegree + kSeparation; i <= kLast; ++i) r[i] = r[i - kDegree] + r[i - kSeparation];
  // The ring keeps r[313..343]; the next value, r[344], overwrites the slot of r[313].
  for (int k = 0; k < kDegree; ++k) ring_[k] = r[kLast - kDegree + 1 + k];
  next_ = 0;
}

int32_t StdRandom::next() {
  const int behind = next_ >= kSeparation ? next_ - kSeparation : next_ + kDegree - kSeparation;
  const uint32_t value = ring_[next_] + ring_[behind];  // wraps modulo 2^32
  ring_[next_] = value;
  next_ = next_ + 1 == kDegree ? 0 : next_ + 1;
  return static_cast<int32_t>(value >> 1);
}

}  // namespace pobbly
