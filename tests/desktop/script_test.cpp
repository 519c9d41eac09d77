// Scripts of player input run headless: the sample that pops a known pair and the dump it
// leaves, the commands' effects, and malformed lines stopping the run with their line number.
#include "host/desktop/tools/script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/desktop/headless_support.h"
#include "tests/support/loopback_http_server.h"

namespace pobbly {
namespace {

using nlohmann::json;

// The first node with the tag, depth first.
const json* findTag(const json& node, int tag) {
  // A node without a tag counts as -1, so -1 is no use as a tag to look for. The result points
  // into the dump passed in and is valid only as long as that dump is.
  if (node.value("tag", -1) == tag) return &node;
  // Needed before the lookup: on a const json, operator[] with a missing key is undefined
  // behaviour.
  if (node.contains("children"))
    for (const json& c : node["children"])
      if (const json* f = findTag(c, tag)) return f;
  // Null says that neither this node nor anything below it has the tag, which the tests use to
  // show that something is not on screen.
  return nullptr;
}

// Each entry ends with a line break, so an entry's place in the list, counted from 1, is the line
// number a script error reports.
std::string lines(std::initializer_list<std::string> text) {
  std::string out;
  for (const auto& l : text) out += l + "\n";
  return out;
}

// The paths of the effects in the order they were played. Other sound operations, such as those
// for music, are left out.
std::vector<std::string> effects(const json& dump) {
  std::vector<std::string> out;
  for (const json& s : dump["sounds"])
    if (s["op"] == "playEffect") out.push_back(s["path"]);
  return out;
}

TEST(Script, KnownPairPopsAndTheDumpShowsTheScoreTheGridAndTheSound) {
  TempDir dir;
  CommandLine cl = test::headless();
  cl.script = POBBLY_SOURCE_DIR "/tests/scripts/known_pair.txt";
  cl.dump = dir.file("after.json");
  auto r = test::run(cl);
  ASSERT_EQ(r.code, 0) << r.err;

  json d = test::readJson(cl.dump);
  EXPECT_EQ(d["settings"]["Dangqian"], 400) << "a pair scores 2 x 2 x 100";
  const json* label = findTag(d["scene"], 100003);
  ASSERT_TRUE(label);
  EXPECT_EQ((*label)["shows"], "400");
  // The top row comes first and the bottom one last, with rows counted from 0 at the bottom: row 2
  // is the seventh of the nine strings, and its two leading dots are the popped pair.
  EXPECT_EQ(d["board"]["rows"], json({"........", "........", "........", "........", "........", "........",
                                      "..12312b", "11113131", "12113320"}))
      << "the pair at the left of row 2 is gone and nothing else moved";
  // The game is still going on; a game played to its end leaves 5 here.
  EXPECT_EQ(d["board"]["gameState"], 2);
  std::vector<std::string> played = effects(d);
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played.back(), "music/xiaochu.mp3");
  // One pop plays its sound once, however many blocks it takes away.
  EXPECT_EQ(std::count(played.begin(), played.end(), "music/xiaochu.mp3"), 1);
  // 2.5 s of splash, the press's two frames, 3.5 s, the tap's two frames and 1 s; the clock
  // set to 1700000000 at the press ran on with game time.
  EXPECT_EQ(d["frame"], 424);
  // From the press on there are 2 + 210 + 2 + 60 = 274 frames, about 4.57 s, and the clock shows
  // whole seconds: 1700000000 + 4.
  EXPECT_EQ(d["clock"], 1700000004);
}

// The two dumps are taken at different points of one run, so their differences show what the
// commands between them did. The name has two spaces in a row to check that a string value is kept
// as written and not split into words and joined again.
TEST(Script, CommandsSetTypedKeysAndTheClockAndWriteDumpsAndPictures) {
  TempDir dir;
  std::string script = dir.write(
      "s.txt", lines({"clock 1600000000", "set SoundisOpen bool false", "set Name string two  words", "set Jinb int -7",
                      "advance 1", "dump " + dir.file("a.json"), "screenshot " + dir.file("a.png"), "clock 1650000000",
                      "frames 60", "back", "dump " + dir.file("b.json"), "quit", "dump " + dir.file("c.json")}));
  CommandLine cl = test::headless();
  cl.script = script;
  auto r = test::run(cl);
  ASSERT_EQ(r.code, 0) << r.err;

  json a = test::readJson(dir.file("a.json"));
  EXPECT_EQ(a["settings"]["SoundisOpen"], false);
  EXPECT_TRUE(a["settings"]["SoundisOpen"].is_boolean());
  EXPECT_EQ(a["settings"]["Name"], "two  words");
  EXPECT_EQ(a["settings"]["Jinb"], -7);
  EXPECT_TRUE(effects(a).empty()) << "the leading set commands ran before the launch: the countdown is silent";
  EXPECT_EQ(a["frame"], 60);
  EXPECT_EQ(a["clock"], 1600000001);
  // A PNG file starts with a byte that is not text, followed by these three letters.
  EXPECT_EQ(test::readText(dir.file("a.png")).substr(1, 3), "PNG");

  json b = test::readJson(dir.file("b.json"));
  // The first second takes 60 frames, and so does the frames command; the back key adds one. The
  // dump, screenshot and clock commands take none, or the sum would not be 121.
  EXPECT_EQ(b["frame"], 121) << "60 frames and the back key's frame";
  // 61 frames have passed since the clock was set, a little over one second, so it has moved on by
  // 1.
  EXPECT_EQ(b["clock"], 1650000001);
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.json"))) << "nothing runs after quit";
}

// The rank board against a server on this machine that answers after 400 ms of wall time: the
// headless run's frames take no wall time, so only `await` sees the reply, delivered in the
// frame after it, and a recording of the run replays to the same board without the server.
TEST(Script, AwaitHoldsGameTimeUntilTheRepliesInFlightAreAnsweredAndARecordingKeepsTheirFrame) {
  // The delay is real time, far longer than a headless frame takes, so the reply cannot arrive by
  // luck in the run that does not wait for it.
  test::LoopbackHttpServer server([](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return test::LoopbackHttpServer::Reply{
        200, R"(~~~~~~{"top10":[{"name":"Ann","score":900},{"name":"Bo","score":800}],"myrank":0})"};
  });
  constexpr int kTagLoading = 1111, kTagBoard = 1123;
  TempDir dir;
  // The runs differ only in the line after the press, so a difference between their dumps comes
  // from the way they wait. An empty record leaves the run unrecorded.
  auto runScript = [&](const std::string& name, const std::string& waitLine, const std::string& record) {
    CommandLine cl = test::headless();
    cl.rankServer = server.base();
    cl.record = record;
    cl.script = dir.write(name, lines({"set jiaocheng int 20", "advance 3", "press UI/rank.png", waitLine,
                                       "dump " + dir.file(name + ".json")}));
    auto r = test::run(cl);
    EXPECT_EQ(r.code, 0) << r.err;
    return test::readJson(dir.file(name + ".json"));
  };

  json without = runScript("frames", "frames 1", "");
  EXPECT_TRUE(findTag(without["scene"], kTagLoading)) << "one frame later the request is still in flight";
  EXPECT_FALSE(findTag(without["scene"], kTagBoard));

  json awaited = runScript("await", "await", dir.file("await.replay"));
  EXPECT_FALSE(findTag(awaited["scene"], kTagLoading));
  const json* board = findTag(awaited["scene"], kTagBoard);
  ASSERT_TRUE(board) << "the board shows the server's reply";
  EXPECT_NE(awaited["scene"].dump().find("\"Ann\""), std::string::npos) << "the reply's names are on the board";
  // The counterpart of the check before it: without the wait the name is nowhere in the scene, so
  // it can only have come from the reply.
  EXPECT_EQ(without["scene"].dump().find("\"Ann\""), std::string::npos);
  // Both runs go one frame past the press, one through its frames command and the other through
  // the frame in which await delivers the reply.
  EXPECT_EQ(awaited["frame"], without["frame"]) << "the wait took no game time: its frame delivered the reply";

  // A wait shorter than the server's answer gives up with the request still in flight.
  json cut = runScript("short", "await 0.05", "");
  // 50 ms against the server's 400: await gives up without failing the script, and the loading
  // node is still on screen.
  EXPECT_TRUE(findTag(cut["scene"], kTagLoading));

  // No rank server is set here, so the board has to be built from the reply kept in the recording.
  CommandLine replay = test::headless();
  replay.replay = dir.file("await.replay");
  replay.dump = dir.file("replayed.json");
  auto r = test::run(replay);
  ASSERT_EQ(r.code, 0) << r.err;
  json replayed = test::readJson(replay.dump);
  EXPECT_EQ(replayed["frame"], awaited["frame"]);
  EXPECT_EQ(replayed["scene"], awaited["scene"]) << "the replay delivers the reply in the same frame";
}

// parseScript is called directly, so nothing runs and the name s.txt is only a label for the
// messages.
TEST(Script, MalformedLinesSayWhereAndWhat) {
  struct Case {
    std::string text;
    std::string says;
  };
  for (Case k :
       {Case{"# comment\n\n  tap 10\n", "s.txt:3: usage: tap X Y"},
        // Numbers past what a frame count or a float holds.
        Case{"advance 1e18\n", "s.txt:1: advance runs at most 35791394 s at a time, not '1e18'"},
        Case{"advance inf\n", "s.txt:1: advance needs seconds 0 or more, not 'inf'"},
        Case{"frames 3000000000\n", "s.txt:1: frames needs a whole number 0 or more, not '3000000000'"},
        Case{"tap 1e300 5\n", "s.txt:1: '1e300 5' is not a point"},
        // Bad bytes are shown escaped, and a long word is cut.
        Case{std::string("frob\0nicate\x1b[2J 1\n", 18), "s.txt:1: unknown command 'frob\\x00nicate\\x1b[2J'"},
        Case{"advance " + std::string(100000, '9') + "\n",
             "s.txt:1: advance needs seconds 0 or more, not '" + std::string(60, '9') + "...'"},
        Case{"advance 0.01\n", "s.txt:1: 0.01 s is not a whole number of frames"},
        Case{"advance -1\n", "s.txt:1: advance needs seconds 0 or more"},
        Case{"tap 1 2\ndown 5 six\n", "s.txt:2: '5 six' is not a point"},
        Case{"down 1 2 -1\n", "s.txt:1: the finger must be a whole number"},
        Case{"set Jinb int 12x\n", "s.txt:1: '12x' is not a 32-bit integer"},
        Case{"set Jinb int 3000000000\n", "s.txt:1: '3000000000' is not a 32-bit integer"},
        Case{"set MusicisOpen bool yes\n", "s.txt:1: 'yes' is not a bool"},
        Case{"set Jinb float 1\n", "s.txt:1: unknown type 'float'"},
        Case{"await 11\n", "s.txt:1: await waits 0 to 10 s, not '11'"},
        Case{"await soon\n", "s.txt:1: await waits 0 to 10 s, not 'soon'"}, Case{"await 1 2\n", "s.txt:1: usage: await"},
        Case{"clock soon\n", "s.txt:1: clock needs whole Unix seconds"}, Case{"back 1\n", "s.txt:1: usage: back"},
        Case{"key\n", "s.txt:1: usage: key NAME..."}, Case{"keydown tab space\n", "s.txt:1: usage: keydown NAME"},
        Case{"key tab escape\n", "s.txt:1: unknown key 'escape' (left, right,"},
        Case{"pointer 1 2\n", "s.txt:1: usage: pointer"},
        Case{"dump\n", "s.txt:1: usage: dump PATH"}, Case{"frobnicate 1\n", "s.txt:1: unknown command 'frobnicate'"}}) {
    std::string error;
    EXPECT_FALSE(parseScript(k.text, "s.txt", error)) << k.text;
    // rfind from position 0 finds the text only at the very start, so the file name and line
    // number must open the message; what follows the expected part is free.
    EXPECT_EQ(error.rfind(k.says, 0), 0u) << error;
    // Holds for the word of 100000 digits as well, of which the message shows 60.
    EXPECT_LT(error.size(), 200u);
  }
}

// Two kinds of failure with their own exit codes: 2 when the script cannot be parsed, 1 when a
// command fails while the game is running.
TEST(Script, AMalformedLineStopsTheRunBeforeAnythingRunsAndAFailedCommandStopsItWhereItIs) {
  TempDir dir;
  CommandLine cl = test::headless();
  // The dump comes first and is well formed, so its missing file shows that all lines are parsed
  // before the first one runs.
  cl.script = dir.write("bad.txt", "dump " + dir.file("first.json") + "\nadvance 1\nadvance one\n");
  auto r = test::run(cl);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, cl.script + ":3: advance needs seconds 0 or more, not 'one'\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("first.json")));

  // Here each line parses, and the failure depends on what is on screen after a second of play.
  // The dump after the press must not be written.
  cl.script = dir.write("press.txt", "advance 1\npress button/nothing.png\ndump " + dir.file("after.json") + "\n");
  r = test::run(cl);
  EXPECT_EQ(r.code, 1);
  // The whole error output is compared, so the run may print nothing besides this one line.
  EXPECT_EQ(r.err, cl.script + ":2: no menu item on screen shows button/nothing.png\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("after.json")));
}

}  // namespace
}  // namespace pobbly
