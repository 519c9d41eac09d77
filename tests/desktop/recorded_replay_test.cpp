// Recorded runs kept in tests/replays play back to the state dump recorded with them: the game
// plays exactly as it did when they were recorded.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/headless_support.h"

namespace pobbly {
namespace {

TEST(RecordedReplay, EveryKeptReplayPlaysBackToItsDump) {
  const std::string dir = std::string(POBBLY_SOURCE_DIR) + "/tests/replays/";
  for (const char* name : {"bot_game", "quit_and_continue"}) {
    TempDir scratch;
    CommandLine play = test::headless();
    play.replay = dir + name + ".replay";
    play.dump = scratch.file("replayed.json");
    auto r = test::run(play);
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    std::string expected = test::readText(dir + name + ".dump.json");
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_EQ(test::readText(play.dump), expected) << name << " plays differently from its recording";
  }
}

}  // namespace
}  // namespace pobbly
