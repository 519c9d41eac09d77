// The desktop program's command line.
#include "host/desktop/window/command_line.h"

#include <gtest/gtest.h>

namespace pobbly {
namespace {

// The argument lists here start with an option, not a program name, so the parser must be given
// its arguments with that name already taken off.
TEST(CommandLine, ReadsEveryOption) {
  std::string error;
  auto cl =
      parseCommandLine({"--headless", "--frames", "240", "--screenshot", "board.png", "--screenshot-every", "0.5",
                        "--data-dir", "/tmp/d", "--assets", "/tmp/a", "--verbose", "--size", "854x480", "--lang", "en"},
                       error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->headless);
  EXPECT_EQ(cl->frames, 240);
  EXPECT_EQ(cl->screenshot, "board.png");
  EXPECT_DOUBLE_EQ(cl->screenshotEvery, 0.5);
  EXPECT_EQ(cl->dataDir, "/tmp/d");
  EXPECT_EQ(cl->assetsDir, "/tmp/a");
  EXPECT_TRUE(cl->verbose);
  EXPECT_EQ(cl->width, 854);
  EXPECT_EQ(cl->height, 480);
  EXPECT_EQ(cl->lang, "en");
  auto version = parseCommandLine({"--version"}, error);
  ASSERT_TRUE(version) << error;
  EXPECT_TRUE(version->version);
  // An empty command line is valid. With no --frames the field stays at -1, which can't be
  // mistaken for a count the user asked for, since negative values such as -3 are refused.
  auto defaults = parseCommandLine({}, error);
  ASSERT_TRUE(defaults);
  EXPECT_FALSE(defaults->headless);
  EXPECT_EQ(defaults->frames, -1);
  EXPECT_FALSE(defaults->version);
  EXPECT_FALSE(defaults->skipGuide);
  // The watched address holds its own '?' and '=' and must come through unchanged. --dump may go
  // with --watch, unlike the options refused in the next test.
  auto watch = parseCommandLine({"--headless", "--watch", "http://h/play/?watch=ab", "--dump", "d.json"}, error);
  ASSERT_TRUE(watch) << error;
  EXPECT_EQ(watch->watch, "http://h/play/?watch=ab");
  auto bot = parseCommandLine({"--headless", "--autoplay", "--skip-guide"}, error);
  ASSERT_TRUE(bot) << error;
  EXPECT_TRUE(bot->skipGuide);
}

// Each row is a command line that must be refused, with a fragment its message must contain; the
// wording around the fragment is free to change. A row that tests a bad pause also passes
// --screenshot, so that the missing picture name can't be the reason for the refusal.
TEST(CommandLine, BadArgumentsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Case is spelled out in every row because the loop deduces the list's element type, which bare
  // braces would not give it. In the expected texts a doubled backslash stands for a printed one:
  // the single byte 0x01 must appear as the four characters \x01. Of the 5000 letters in the last
  // row, 60 are kept and followed by three dots.
  for (const Case& k :
       {Case{{"--frames"}, "--frames needs a value"}, Case{{"--frames", "ten"}, "whole number"},
        Case{{"--frames", "-3"}, "whole number"}, Case{{"--screenshot-every", "0", "--screenshot", "x"}, "positive"},
        Case{{"--screenshot-every", "1"}, "needs --screenshot"}, Case{{"--fast"}, "unknown argument '--fast'"},
        Case{{"--headless", "--skip-guide"}, "--skip-guide needs --autoplay"},
        Case{{"--rank-server", "localhost:8080"}, "http:// or https://"}, Case{{"--size", "854"}, "WIDTHxHEIGHT"},
        Case{{"--size", "0x480"}, "not '0x480'"}, Case{{"--size", "854x480x2"}, "WIDTHxHEIGHT"},
        Case{{"--size", "99999x1"}, "WIDTHxHEIGHT"}, Case{{"--lang", "fr"}, "--lang takes en or zh, not 'fr'"},
        Case{{"--lang", "\x01"}, "not '\\x01'"},
        // Pauses that overflow a frame count, or are no number at all.
        Case{{"--screenshot-every", "inf", "--screenshot", "x"},
             "positive number of seconds, at most 86400, not 'inf'"},
        Case{{"--screenshot-every", "1e300", "--screenshot", "x"}, "not '1e300'"},
        Case{{"--screenshot-every", "nan", "--screenshot", "x"}, "not 'nan'"},
        Case{{"--screenshot-every", "86401", "--screenshot", "x"}, "not '86401'"},
        // A watch plays the proof's own game: nothing of an installation goes in or out.
        Case{{"--watch"}, "--watch needs a value"},
        Case{{"--headless", "--watch", "g.proof", "--script", "s.txt"}, "takes no --script"},
        Case{{"--watch", "g.proof", "--data-dir", "/tmp/d"}, "takes no --data-dir"},
        Case{{"--watch", "g.proof", "--record", "r"}, "takes no --record"},
        Case{{"--watch", "g.proof", "--rank-server", "http://a"}, "takes no --rank-server"},
        // What a message repeats of an argument is escaped and cut.
        Case{{"--f\x01\xff\n"}, "unknown argument '--f\\x01\\xff\\n'"},
        Case{{std::string(5000, 'a')}, "unknown argument '" + std::string(60, 'a') + "...'"}}) {
    // A fresh string for each row, so that a message left by an earlier row can't satisfy the
    // search.
    std::string error;
    EXPECT_FALSE(parseCommandLine(k.args, error)) << k.says;
    EXPECT_NE(error.find(k.says), std::string::npos) << error;
  }
}

TEST(CommandLine, TheRankServerComesFromTheFlagThenTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    // Handed to rankServerAddress as an argument, so the test never has to change the real
    // environment; nullptr stands for an unset variable.
    const char* env;
    const char* address;  // nullptr: refused
  };
  for (const Case& k : {Case{{}, nullptr, ""}, Case{{}, "http://rank.example:81/", "http://rank.example:81"},
                        Case{{"--rank-server", "https://a.example"}, "http://b.example", "https://a.example"},
                        Case{{}, "rank.example", nullptr}, Case{{}, "", ""}}) {
    std::string error, address;
    auto cl = parseCommandLine(k.args, error);
    // Parsing succeeds in every row, even the one with the bad variable: that fault only shows
    // when the address is worked out below, and its message must name the variable.
    ASSERT_TRUE(cl) << error;
    bool ok = rankServerAddress(*cl, k.env, address, error);
    EXPECT_EQ(ok, k.address != nullptr) << (k.env ? k.env : "");
    if (k.address)
      EXPECT_EQ(address, k.address);
    else
      EXPECT_NE(error.find("POBBLY_RANK_SERVER"), std::string::npos) << error;
  }
  EXPECT_NE(usageText().find("--rank-server URL"), std::string::npos);
}

}  // namespace
}  // namespace pobbly
