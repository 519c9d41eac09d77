// `pobbly --watch`: headless, a proof file and the same game served by a rank server end at the
// score the checker finds, leave the installation's folder untouched, and a game this build
// cannot play (another game version, no proof, none kept on the server) is refused with its
// reason; in the window, the watcher's keys act on the watch and nothing reaches the game.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/play/proof_check.h"
#include "game/proof/game_version.h"
#include "game/watch/proof_to_watch.h"
#include "game/watch/proof_watch.h"
#include "host/desktop/tools/watch_run.h"
#include "tests/desktop/headless_support.h"
#include "tests/support/loopback_http_server.h"

namespace pobbly {
namespace {

using test::LoopbackHttpServer;

// Runs recorded games through the watcher and checks what each run leaves behind. The headless
// tests build a command line with watching(), pass it to watch() and judge the exit code, the two
// captured texts and, for the proof files, a JSON dump. The expected score and end frame come from
// replayProof over the same file, so they are not written down per proof. The last test goes
// around runWatch and hands SDL events straight to takeWatchEvent on a ProofWatch, so it needs no
// window.
const std::string kProofs = std::string(POBBLY_SOURCE_DIR) + "/tests/proofs";

struct Watched {
  int code;
  std::string out, err;
};

// The command line is taken by value, so turning headless on changes only this copy. The texts are
// read after runWatch has returned and before the captures are destroyed.
Watched watch(CommandLine cl) {
  cl.headless = true;
  test::Captured out, err;
  int code = runWatch(cl, out.file(), err.file());
  return {code, out.text(), err.text()};
}

CommandLine watching(std::string what, std::string dump = {}) {
  CommandLine cl;
  cl.watch = std::move(what);
  cl.dump = std::move(dump);
  return cl;
}

// The installation's folders point into `home` for the test's length.
class HomeIn {
 public:
  explicit HomeIn(const std::string& home) {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* was = std::getenv(name);
      // The value is copied into a string at once, because the setenv below may invalidate what
      // getenv returned. An unset variable is kept as nullopt, distinct from one set to an empty
      // value, so the destructor knows whether to set it again or remove it.
      saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      setenv(name, home.c_str(), 1);
    }
  }
  ~HomeIn() {
    for (const auto& [name, was] : saved_)
      if (was)
        setenv(name, was->c_str(), 1);
      else
        unsetenv(name);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Watch, EveryProofFileEndsAtTheCheckersScoreAndTheInstallationIsUntouched) {
  TempDir dir, home;
  // Declared after home, so the environment is put back before home's own destructor runs.
  HomeIn in(home.str());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kProofs)) {
    if (entry.path().extension() != ".proof") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    WatchedBytes bytes;
    std::string error;
    ASSERT_TRUE(loadWatchedBytes(entry.path().string(), bytes, error)) << error;
    std::optional<GameProof> proof = readProofToWatch(bytes.bytes, std::nullopt).proof;
    ASSERT_TRUE(proof);
    const ProofReplay checked = replayProof(*proof, POBBLY_DEFAULT_ASSETS);
    // The replay is the yardstick for the comparisons below, so a proof that does not verify ends
    // the test here.
    ASSERT_EQ(checked.outcome, ProofOutcome::Verified);

    const Watched w = watch(watching(entry.path().string(), dir.file("end.json")));
    // This has to stop the test on failure: end.json is reused for each proof, so a failed run
    // could leave the dump of the proof before to be compared.
    ASSERT_EQ(w.code, 0) << w.err;
    const auto dump = test::readJson(dir.file("end.json"));
    EXPECT_EQ(dump["board"]["finalScore"], checked.finalScore);
    // The dumped frame is one past the checker's: an end frame of 1200 is dumped as 1201.
    EXPECT_EQ(dump["frame"].template get<uint64_t>() - 1, checked.endFrame) << "the frame of the game over";
    EXPECT_NE(w.out.find("final score " + std::to_string(checked.finalScore) + ", the entry's " +
                         std::to_string(proof->finalScore)),
              std::string::npos)
        << w.out;
  }
  // Without this, a folder with no proofs would pass, as the loop body would not run.
  EXPECT_GT(files, 0);
  EXPECT_TRUE(std::filesystem::is_empty(home.path)) << "nothing of the player's is made or written";
}

TEST(Watch, AGameServedByTheRankServerPlaysOrIsRefusedWithItsReason) {
  const std::string proof = test::readText(kProofs + "/bot-seed-7.proof");
  std::string version(kGameVersion);
  // The handler captures version by reference and reads it at each request, so the loop below can
  // change the header without building a new server.
  LoopbackHttpServer server([&](const std::string& target) {
    if (target != "/api/game/0123456789abcdef0123456789abcdef")
      return LoopbackHttpServer::Reply{404, "{\"status\":\"not_found\"}"};
    return LoopbackHttpServer::Reply{200, proof, false, false, "X-Pobbly-Game-Version: " + version + "\r\n"};
  });
  const std::string id = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* what;
    std::string address;
    std::string version;
    int code;
    const char* says;
  };
  // Each case holds its own copy of the version text, made before the loop starts assigning to the
  // shared one; the mismatch in the third case therefore does not leak into the fourth.
  const Case cases[] = {
      {"the game's address", server.base() + "/api/game/" + id, version, 0, "final score 133000"},
      {"the leaderboard's link", server.base() + "/play/?test&watch=" + id, version, 0, "final score 133000"},
      {"verified by another version", server.base() + "/api/game/" + id, version + ".9", 1, "verified by Pobbly"},
      {"no game kept", server.base() + "/play/?watch=00", version, 1, "keeps no game of that entry (HTTP 404)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    version = c.version;
    const Watched w = watch(watching(c.address));
    EXPECT_EQ(w.code, c.code) << w.err;
    // Refusals are looked for in the error text and results in the normal output, so a message on
    // the wrong stream fails.
    EXPECT_NE((c.code ? w.err : w.out).find(c.says), std::string::npos) << w.out << w.err;
  }
  // Scheme, host and port are kept, the id moves from the query into the path, and the other
  // parameter and the fragment are dropped.
  EXPECT_EQ(gameAddress("https://rank.example:8443/play/?watch=ab&x=1#top"), "https://rank.example:8443/api/game/ab");
  EXPECT_EQ(gameAddress("http://h/api/game/ab"), "http://h/api/game/ab");
}

TEST(Watch, AFileThatIsNoGameOfThisBuildIsRefused) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    const char* says;
  };
  // The first path is named but not created. The last file is 5 bytes over the limit, taken from
  // ProofBounds so that it follows a change of the bound.
  const Case cases[] = {
      {"missing", dir.file("none.proof"), "cannot be read"},
      {"no proof", dir.write("text.proof", "hello"), "not a game proof"},
      {"over the bound", dir.write("big.proof", std::string(ProofBounds{}.maxCompressedBytes + 5, 'x')), "over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Watched w = watch(watching(c.path));
    EXPECT_EQ(w.code, 1);
    EXPECT_NE(w.err.find(c.says), std::string::npos) << w.err;
  }
}

TEST(Watch, TheWindowsKeysActOnTheWatchAndNoInputReachesTheGame) {
  std::string error;
  WatchedBytes bytes;
  ASSERT_TRUE(loadWatchedBytes(kProofs + "/bot-seed-7.proof", bytes, error)) << error;
  ProofWatch w(*readProofToWatch(bytes.bytes, std::nullopt).proof, POBBLY_DEFAULT_ASSETS, nullptr, nullptr);
  // Only the scancode identifies the key; keysym.sym stays zero, so a lookup by symbol would fail
  // these checks.
  auto key = [](SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
  };
  auto event = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  };
  // A true return means the event was taken, even when it changed nothing, as with a repeat; false
  // leaves it to the window. Closing is reported apart, through this flag.
  bool close = false;
  EXPECT_TRUE(takeWatchEvent(key(SDL_SCANCODE_SPACE), w, close));
  EXPECT_TRUE(w.paused());
  EXPECT_TRUE(takeWatchEvent(key(SDL_SCANCODE_SPACE, true), w, close));
  EXPECT_TRUE(w.paused()) << "a held key acts once";
  EXPECT_TRUE(takeWatchEvent(key(SDL_SCANCODE_SPACE), w, close));
  EXPECT_FALSE(w.paused());
  // Digit n gives 2 to the power n - 1, so 4 on the keypad gives 8. Each speed differs from the
  // one before it, so a dead key after the first would show.
  const std::pair<SDL_Scancode, int> speeds[] = {
      {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_KP_4, 8}, {SDL_SCANCODE_2, 2}, {SDL_SCANCODE_1, 1}};
  for (auto [code, speed] : speeds) {
    EXPECT_TRUE(takeWatchEvent(key(code), w, close));
    EXPECT_EQ(w.speed(), speed);
  }
  EXPECT_FALSE(takeWatchEvent(key(SDL_SCANCODE_F11), w, close)) << "the window's fullscreen";
  // The game's own keys (the back key) and every press, touch and text are kept from it.
  for (SDL_Event e :
       {key(SDL_SCANCODE_BACKSPACE), key(SDL_SCANCODE_A), event(SDL_MOUSEBUTTONDOWN), event(SDL_MOUSEMOTION),
        event(SDL_MOUSEBUTTONUP), event(SDL_FINGERDOWN), event(SDL_TEXTINPUT), event(SDL_TEXTEDITING)})
    EXPECT_TRUE(takeWatchEvent(e, w, close)) << e.type;
  EXPECT_FALSE(close);
  EXPECT_FALSE(takeWatchEvent(event(SDL_WINDOWEVENT), w, close));
  EXPECT_TRUE(takeWatchEvent(key(SDL_SCANCODE_END), w, close));
  EXPECT_TRUE(w.jumping());
  // The jump has not been stepped to its end here, so this also shows that Escape closes during a
  // jump.
  EXPECT_TRUE(takeWatchEvent(key(SDL_SCANCODE_ESCAPE), w, close));
  EXPECT_TRUE(close);
}

}  // namespace
}  // namespace pobbly
