#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/services/clock.h"

namespace pobbly {
namespace {

// Boards depend on the generator, so it must give the C library's sequence exactly. The
// seeds cover the zero seed (taken as 1), small seeds, a clock-sized seed and the largest
// seed, which the seeding arithmetic reads as a negative number.
TEST(StdRandom, MatchesTheCLibraryForEverySeed) {
  for (uint32_t seed : {0u, 1u, 2u, 12345u, 1700000000u, 4294967295u}) {
    StdRandom ours;
    ours.seed(seed);
    std::srand(seed);
    for (int i = 0; i < 1000; ++i) {
      const int expected = std::rand();
      const int32_t got = ours.next();
      ASSERT_EQ(got, expected) << "seed " << seed << ", draw " << i;
    }
  }
}

TEST(StdRandom, ReseedingRestartsTheSequenceAndSeedsDiffer) {
  StdRandom r;
  r.seed(1700000000);
  std::vector<int32_t> first;
  for (int i = 0; i < 50; ++i) first.push_back(r.next());
  r.seed(1700000000);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(r.next(), first[i]) << "draw " << i;

  r.seed(1700000001);
  std::vector<int32_t> other;
  for (int i = 0; i < 50; ++i) other.push_back(r.next());
  EXPECT_NE(other, first);
}

TEST(StdRandom, ANewGeneratorDrawsAsSeededWithOne) {
  StdRandom fresh;
  StdRandom one;
  one.seed(1);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(fresh.next(), one.next());
}

}  // namespace
}  // namespace pobbly
