// Replies of the rank server in replays: written down with the frame that delivered them and
// handed back to the same requests in the same frames; typed text comes back too.
#include "host/desktop/tools/replay_http.h"

#include <gtest/gtest.h>

#include "engine/services/recording_http_client.h"
#include "tests/desktop/headless_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using nlohmann::json;

// Keeps what each reply said together with the frame it arrived in, so comparing two of these
// lists compares the timing as well as the content.
struct Heard {
  std::vector<std::pair<uint64_t, std::string>> replies;  // frame, body or error
  HttpClient::Callback callback(Director& d) {
    // The callback holds this object's address and a reference to the director, so both must still
    // exist when a reply comes in. That is why the recording half of the test declares its Heard
    // outside the world's block.
    return [this, &d](const HttpResponse& r) {
      // The "!" keeps a failure apart from a successful reply whose body happens to be the same
      // text.
      replies.emplace_back(d.frameIndex(), r.succeeded ? r.body : "!" + r.error);
    };
  }
};

// Records three requests against a scripted server, then sends the same three to a client that has
// nothing but the saved rows. Two replies come back out of order and one stays open, so neither
// the order of sending nor a reply for each request can be taken for granted.
TEST(ReplayHttp, RepliesAreWrittenDownAndHandedBackInTheSameFrames) {
  TempDir dir;
  ReplayLog log;
  Heard recorded;
  {
    test::TestWorld w;
    auto layer = w.runLayer();
    // Taken before the recorder is put in front: the move hands over ownership but leaves the
    // client at its address, and the test goes on answering requests through this pointer.
    RecordingHttpClient* server = w.http;
    w.d().services().http = std::make_unique<HttpReplyRecorder>(std::move(w.d().services().http), log, w.d());
    w.d().http().send({"http://rank.test/a", "GET INFO", {}}, layer, recorded.callback(w.d()));
    w.d().http().send({"http://rank.test/b", "GET INFO", {}}, layer, recorded.callback(w.d()));
    w.d().http().send({"http://rank.test/c", "GET INFO", {}}, layer, recorded.callback(w.d()));
    w.frames(2);
    // Index 1 is the request for /b, answered in advance of /a, which has to wait three frames
    // more.
    server->reply(1, RecordingHttpClient::ok("~~~~~~{\"b\":1}"));
    w.frames(3);
    server->reply(0, RecordingHttpClient::failure("Timeout was reached"));
    w.frames(1);  // the third is never answered
    log.frames = w.d().frameIndex();  // a replay's rows lie within its frames
  }
  ASSERT_EQ(recorded.replies.size(), 2u);
  ASSERT_TRUE(log.save(dir.file("r.replay"), nullptr));
  auto loaded = ReplayLog::load(dir.file("r.replay"), nullptr);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->http.size(), 2u);
  // Rows stand in the order of the replies, while request counts from 1 in the order of sending:
  // the first row is the answer to /b, the second request.
  EXPECT_EQ(loaded->http[0].request, 2u);
  EXPECT_EQ(loaded->http[1].error, "Timeout was reached");

  test::TestWorld w;
  auto layer = w.runLayer();
  w.d().services().http = std::make_unique<ReplayHttpClient>(loaded->http, w.d());
  Heard replayed;
  // Sent in the same order as in the recording, because a row names its request by number.
  for (const char* url : {"http://rank.test/a", "http://rank.test/b", "http://rank.test/c"})
    w.d().http().send({url, "GET INFO", {}}, layer, replayed.callback(w.d()));
  // More frames than the six of the recording, so a reply that came late or in excess would show
  // in the list.
  w.frames(10);
  EXPECT_EQ(replayed.replies, recorded.replies);
  // The request for /c has no row, so it stays in flight as it did in the recording.
  EXPECT_EQ(w.d().http().inFlight(), 1u);
}

// The 120 s without a touch are enough for the game to end and ask for a name. The typed name must
// then reach the settings, the second upload's address and the replay file.
TEST(ReplayHttp, AScriptThatTypesANameReplaysToTheSameDump) {
  TempDir dir;
  CommandLine rec = test::headless();
  // No rank server: the uploads fail at once, and those replies are recorded as well.
  rec.script = dir.write("name.txt",
                         "clock 1700000000\n"
                         "set jiaocheng int 20\n"
                         "set maxNum int -1\n"
                         "advance 2.5\n"
                         "press button/new-btn.png\n"
                         "advance 120\n"
                         "type 小明 Li\n"
                         "press button/yyy1.png\n"
                         "advance 1\n");
  rec.record = dir.file("name.replay");
  rec.dump = dir.file("recorded.json");
  auto r = test::run(rec);
  ASSERT_EQ(r.code, 0) << r.err;
  json d = test::readJson(rec.dump);
  EXPECT_EQ(d["settings"]["Name"], "小明 Li");
  EXPECT_EQ(d["settings"]["isTian"], 1);
  ASSERT_EQ(d["http"].size(), 2u) << "the upload at the end and the one under the new name";
  // The name goes into the address as percent-encoded UTF-8: three bytes for each Chinese
  // character, and %20 for the space.
  EXPECT_NE(d["http"][1]["url"].get<std::string>().find("&name=%E5%B0%8F%E6%98%8E%20Li&"), std::string::npos);
  auto log = ReplayLog::load(rec.record, nullptr);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->http.size(), 2u);
  // The typed line is one input event holding the whole text, not one event for each character.
  EXPECT_TRUE(std::any_of(log->input.begin(), log->input.end(),
                          [](const ReplayLog::Input& e) { return e.event.text == "小明 Li"; }));

  CommandLine play = test::headless();
  play.replay = rec.record;
  play.dump = dir.file("replayed.json");
  r = test::run(play);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::readText(play.dump), test::readText(rec.dump));
}

// The line is well formed, so the script starts and fails only when the command runs. That gives
// exit code 1, where a script that cannot be parsed gives 2.
TEST(ReplayHttp, TypingWithoutAFieldToTypeIntoStopsTheScript) {
  TempDir dir;
  CommandLine cl = test::headless();
  cl.script = dir.write("t.txt", "advance 1\ntype hello\n");
  auto r = test::run(cl);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("t.txt:2: no text field has the focus"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pobbly
