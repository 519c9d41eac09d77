// The command line of the runs without a window: scripts, replays, the bot, dumps and
// recordings, and the combinations that make no sense.
#include <gtest/gtest.h>

#include "host/desktop/window/command_line.h"

namespace pobbly {
namespace {

// Exit status plays no part here: parseCommandLine returns something that tests false on failure
// and fills in error, so each result is asserted before it is dereferenced.
TEST(PlayOptions, ReadsTheHeadlessModesAndTheirFiles) {
  std::string error;
  // The seed is 2^64 - 1, the largest value an unsigned 64-bit number holds. Reading it through a
  // signed or a floating type on the way would lose it.
  auto bot = parseCommandLine({"--headless", "--autoplay", "--games", "100", "--seed", "18446744073709551615",
                               "--record", "r.replay", "--dump", "d.json"},
                              error);
  ASSERT_TRUE(bot) << error;
  EXPECT_TRUE(bot->autoplay);
  EXPECT_EQ(bot->games, 100);
  EXPECT_EQ(bot->seed, 18446744073709551615ull);
  EXPECT_EQ(bot->record, "r.replay");
  EXPECT_EQ(bot->dump, "d.json");
  EXPECT_TRUE(bot->freshWorld());

  auto script = parseCommandLine({"--headless", "--script", "s.txt", "--data-dir", "/tmp/d"}, error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->script, "s.txt");
  EXPECT_FALSE(script->freshWorld()) << "a data folder given keeps its settings";

  auto windowed = parseCommandLine({"--record", "r.replay"}, error);
  ASSERT_TRUE(windowed) << error;
  EXPECT_FALSE(windowed->freshWorld()) << "a windowed game is the player's own";
}

TEST(PlayOptions, CombinationsThatMakeNoSenseSayWhy) {
  // says is a fragment of the message, looked up with find, so the wording around it may change.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The cases of --games 0 and --seed -1 carry --autoplay as well. Without it they would stop at
  // the "needs --autoplay" message, as the two cases before them do, and the range of the number
  // would go untested.
  for (const Case& k : {
           Case{{"--script", "s.txt"}, "--script runs without a window: add --headless"},
           Case{{"--replay", "r"}, "--replay runs without a window"},
           Case{{"--headless", "--script", "s", "--autoplay"}, "do not go together"},
           Case{{"--headless", "--autoplay", "--frames", "10"}, "--frames does not go with --autoplay"},
           Case{{"--headless", "--games", "3"}, "--games needs --autoplay"},
           Case{{"--headless", "--seed", "3"}, "--seed needs --autoplay"},
           Case{{"--headless", "--autoplay", "--games", "0"}, "1 or more"},
           Case{{"--headless", "--autoplay", "--seed", "-1"}, "--seed needs a whole number"},
           Case{{"--headless", "--replay", "r", "--data-dir", "d"}, "takes no --data-dir"},
       }) {
    // Declared inside the loop, so a message from an earlier case cannot satisfy a later one.
    std::string error;
    EXPECT_FALSE(parseCommandLine(k.args, error)) << k.says;
    EXPECT_NE(error.find(k.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace pobbly
