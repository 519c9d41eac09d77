// Replays: a recorded bot game and a recorded script play back to the same state dump, frame
// for frame; the clock comes back reading by reading; the file keeps every event.
#include "host/desktop/tools/replay.h"

#include <gtest/gtest.h>

#include "tests/desktop/headless_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using nlohmann::json;

// Two separate runs, tied together by nothing but the replay file, must leave the same dump text.
// The checks after the comparison make sure that the recording holds a real game, since two empty
// runs would be equal too.
TEST(Replay, ABotGameReplaysToTheSameDump) {
  TempDir dir;
  CommandLine rec = test::headless();
  rec.autoplay = true;
  // The replay run is given no seed: whatever it needs of it has to come from the file.
  rec.seed = 11;
  rec.record = dir.file("game.replay");
  rec.dump = dir.file("recorded.json");
  auto r = test::run(rec);
  ASSERT_EQ(r.code, 0) << r.err;

  CommandLine play = test::headless();
  play.replay = rec.record;
  play.dump = dir.file("replayed.json");
  r = test::run(play);
  ASSERT_EQ(r.code, 0) << r.err;

  std::string recorded = test::readText(rec.dump);
  EXPECT_EQ(test::readText(play.dump), recorded);
  // The game was played to its end through touches, not merely left to rise.
  json d = json::parse(recorded);
  EXPECT_EQ(d["board"]["gameState"], 5);
  EXPECT_GT(d["settings"]["NowNum"].get<int>(), 0);
  auto log = ReplayLog::load(rec.record, nullptr);
  ASSERT_TRUE(log);
  EXPECT_GT(log->input.size(), 100u);
  // The dump's frame is the last one of the run, so the replay knows how long to go on even when
  // the final input came earlier.
  EXPECT_EQ(log->frames, d["frame"].get<uint64_t>());
}

// The script uses each kind of pointer event, a second finger, a menu press and the back key, and
// moves the clock in the middle. The log is examined first and only then played back, so a failure
// shows whether the recording or the playback is at fault.
TEST(Replay, EveryKindOfInputAndTheSettingsOfTheLaunchComeBack) {
  TempDir dir;
  CommandLine rec = test::headless();
  rec.script = dir.write("s.txt",
                         "set jiaocheng int 20\n"
                         "set Jinb int 42\n"
                         "advance 2.5\n"
                         "press button/new-btn.png\n"
                         "advance 3.5\n"
                         "down 108.5 257.25\n"
                         "move 300 300\n"
                         "cancel\n"
                         "down 161 257 2\n"
                         "up 161 257 2\n"
                         "press button/music.png\n"
                         "back\n"
                         "clock 1234567890\n"
                         "advance 4\n");
  rec.record = dir.file("s.replay");
  rec.dump = dir.file("recorded.json");
  auto r = test::run(rec);
  ASSERT_EQ(r.code, 0) << r.err;

  auto log = ReplayLog::load(rec.record, nullptr);
  ASSERT_TRUE(log);
  using Kind = Director::InputEvent::Kind;
  std::vector<Kind> kinds;
  for (const auto& e : log->input) kinds.push_back(e.event.kind);
  // Each press command gives a Down and an Up, so the ten events are the new-game press, the
  // dragged and cancelled touch, the tap with finger 2, the music press and the back key. The set,
  // clock and advance commands leave no input event.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Down, Kind::Up, Kind::Down, Kind::Move, Kind::Cancel, Kind::Down, Kind::Up,
                                      Kind::Down, Kind::Up, Kind::Back}));
  // The splash's 150 frames, the new-game press's two and the 210 of the wait.
  EXPECT_EQ(log->input[2].frame, 363u) << "taken by the step after the wait";
  // Both coordinates are exact in binary (halves and quarters), so they can be compared for
  // equality after the trip through the file.
  EXPECT_EQ(log->input[2].event.p.x, 108.5f);
  EXPECT_EQ(log->input[2].event.p.y, 257.25f);
  // Event 5 is the Down of the second tap; events 2 to 4 are the touch that was cancelled.
  EXPECT_EQ(log->input[5].event.id, 2);
  // std::get throws if the value came back as another type, so this checks the stored type along
  // with the number.
  EXPECT_EQ(std::get<int32_t>(log->settings.at("Jinb")), 42) << "the store as the game launched";
  // The clock command sets 1234567890 and the 4 s of waiting carry it on, so the last change kept
  // is 1234567894.
  EXPECT_EQ(log->clock.back().seconds, 1234567890 + 4);

  CommandLine play = test::headless();
  play.replay = rec.record;
  play.dump = dir.file("replayed.json");
  r = test::run(play);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::readText(play.dump), test::readText(rec.dump));
}

// The same list of readings is taken twice, once from the recording clock and once from the
// replaying one, each following a world of its own. A frame number alone cannot place a change: in
// frame 0 the second reading gives 100 and the third 101, so the place among the frame's readings
// counts too.
TEST(Replay, TheClockComesBackReadingByReading) {
  // Readings that change inside a frame and across frames, as a settable clock or the
  // system clock's second ticking over mid-frame gives them.
  struct Read {
    int frame;
    int64_t set;  // the inner clock's value before the reading (0: unchanged)
  };
  // Frame 2 has no reading at all, and the first reading of frame 3 still gives the 102 set in
  // frame 1. A value must therefore last across frames, including those in which nobody asks.
  const Read reads[] = {{0, 100}, {0, 0}, {0, 101}, {0, 0}, {1, 0}, {1, 102}, {3, 0}, {3, 103}, {3, 0}};
  ReplayLog log;
  std::vector<int64_t> seen;
  {
    test::TestWorld w;
    auto inner = std::make_unique<FixedClock>(0);
    // Kept before the move, since the recording clock owns the inner clock from then on and the
    // test still has to set it.
    FixedClock* fixed = inner.get();
    RecordingClock clock(std::move(inner), log);
    clock.follow(w.d());
    for (const Read& r : reads) {
      while (w.d().frameIndex() < uint64_t(r.frame)) w.frames(1);
      if (r.set) fixed->set(r.set);
      seen.push_back(clock.nowSeconds());
    }
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{100, 100, 101, 101, 101, 102, 102, 103, 103}));
  // Nine readings but four values: 100, 101, 102 and 103.
  EXPECT_EQ(log.clock.size(), 4u) << "only the changes are kept";

  // A new world starts again at frame 0, which the recorded frame numbers count from.
  test::TestWorld w;
  ReplayClock replay(log.clock);
  replay.follow(w.d());
  std::vector<int64_t> again;
  for (const Read& r : reads) {
    while (w.d().frameIndex() < uint64_t(r.frame)) w.frames(1);
    again.push_back(replay.nowSeconds());
  }
  EXPECT_EQ(again, seen);
}

// Apart from the first few, each text is complete but for one bad value, so the message has to
// come from the check of that value. The limits can be worked out: 21600000 frames are 100 hours
// at 60 frames a second, 1099511627776 is 2^40 and does not fit the 32-bit settings, and 1e300 is
// a valid double that no float can hold. Frame 11 is refused in a run of 10, but the range
// includes 10 itself.
TEST(Replay, AFileThatIsNoReplaySaysSo) {
  TempDir dir;
  struct Case {
    std::string text;
    std::string says;
  };
  for (
      Case k :
      {Case{"{}", "not a replay of this program"}, Case{"{\"pobbly-replay\": 1}", "key 'settings' not found"},
       Case{"{\"pobbly-replay\": 1, \"frames\": 1, \"settings\": {}, \"clock\": [], \"lifecycle\": [],"
            " \"input\": [[1, \"wave\", 1]]}",
            "unknown input event wave"},
       Case{"[1, 2", "parse error"},
       // Counts a run cannot hold, and values that would be read as something else.
       Case{R"({"pobbly-replay": 1, "frames": -5, "settings": {}, "clock": [], "input": [], "lifecycle": []})",
            "frames is -5, not a whole number from 0 to 21600000"},
       Case{
           R"({"pobbly-replay": 1, "frames": 1000000000000000, "settings": {}, "clock": [], "input": [], "lifecycle": []})",
           "frames is 1000000000000000, not a whole number from 0 to 21600000"},
       Case{
           R"({"pobbly-replay": 1, "frames": 1, "settings": {"Jinb": 1099511627776}, "clock": [], "input": [], "lifecycle": []})",
           "settings key Jinb is 1099511627776, not a whole number from -2147483648 to 2147483647"},
       Case{R"({"pobbly-replay": 1, "frames": 10, "settings": {}, "clock": [], "lifecycle": [],
                      "input": [[11, "back"]]})",
            "input event 1's frame is 11, not a whole number from 0 to 10"},
       Case{R"({"pobbly-replay": 1, "frames": 10, "settings": {}, "clock": [], "lifecycle": [],
                      "input": [[5, "back"], [4, "back"]]})",
            "input event 2 at frame 4 comes after frame 5"},
       Case{R"({"pobbly-replay": 1, "frames": 10, "settings": {}, "clock": [], "lifecycle": [],
                      "input": [[5, "down", 1, 1e300, 2]]})",
            "input event 1's x is 1e+300, not a design point coordinate"},
       Case{R"({"pobbly-replay": 1, "frames": 10, "settings": {}, "clock": [[1, -1, 5]], "lifecycle": [],
                      "input": []})",
            "clock change 1's reading is -1, not a whole number from 0 to 4294967295"},
       Case{R"({"pobbly-replay": 1, "frames": 10, "settings": {}, "clock": [], "lifecycle": [],
                      "input": [[5, "down", 1]]})",
            "input event 1 has 3 values, too few"},
       // The parser's message shows the bad byte escaped.
       Case{"{\"pobbly-replay\": 1, \"k\": \"\xff\"}", "\\xff"}}) {
    std::string error;
    EXPECT_FALSE(ReplayLog::load(dir.write("r.replay", k.text), &error));
    EXPECT_NE(error.find(k.says), std::string::npos) << error;
    // Several texts have a line break inside, and the message must still be a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // The same failure through the whole program: a replay that cannot be read ends the run with
  // code 2, before any game is played.
  CommandLine play = test::headless();
  play.replay = dir.write("r.replay", "{}");
  auto r = test::run(play);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not a replay of this program"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pobbly
