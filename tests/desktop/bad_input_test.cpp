// The desktop program against bad input from outside, run as the real program: each case
// sets up its files, runs it, and checks the exit code and the one line on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend/desktop/sqlite_settings_store.h"
#include "engine/services/log.h"
#include "host/desktop/tools/script.h"
#include "tests/desktop/headless_support.h"

namespace pobbly {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Stays -1 unless the shell exits normally, so it can match none of the expected codes.
  int code = -1;
  std::string err;
};

// Runs the program with the arguments (no spaces in them) and the display and audio turned off,
// after the shell command `before` (a ulimit).
Outcome runProgram(const std::vector<std::string>& args, const TempDir& dir, const std::string& before = "") {
  // `before` has to carry its own separator, such as "; ". It runs in the same shell, so a limit
  // set there is inherited by the program.
  std::string cmd = before + "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(POBBLY_PROGRAM);
  for (const auto& a : args) cmd += " " + a;
  cmd += " >" + dir.file("stdout") + " 2>" + dir.file("stderr");
  int status = std::system(cmd.c_str());
  // The status is the shell's. A program killed by a signal usually shows here as an exit code
  // above 128, which no case expects either.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::readText(dir.file("stderr"))};
}

// Both arguments go in as raw JSON, unquoted and unchecked, so a case can pass a number that is
// well formed but out of range.
std::string replayWith(const std::string& frames, const std::string& settings) {
  return R"({"pobbly-replay": 1, "frames": )" + frames + R"(, "settings": )" + settings +
         R"(, "clock": [], "input": [], "lifecycle": []})";
}

// A copy of the asset pack with one file changed (or removed when `bytes` is null).
std::string packWith(const TempDir& dir, const std::string& rel, const std::string* bytes) {
  // The change is made to a copy in the scratch folder, so the real assets stay whole for other
  // cases. Call it once per folder: copying again over existing files throws.
  const fs::path pack = dir.file("pack");
  fs::copy(POBBLY_DEFAULT_ASSETS, pack, fs::copy_options::recursive);
  // Null and empty differ: a pointer to an empty string would leave a file of zero bytes, not
  // remove it.
  if (bytes)
    std::ofstream(pack / rel, std::ios::binary | std::ios::trunc) << *bytes;
  else
    fs::remove(pack / rel);
  return pack.string();
}

// The text against a pattern in which '*' stands for any run of characters but a newline.
bool matches(std::string_view pattern, std::string_view text) {
  // The pattern must use up the whole text, so an extra line on standard error makes the match
  // fail.
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') {
    // Tries the shortest run first and lengthens it one character at a time, stopping once the run
    // would include a newline. For "a*c" on "abbc" the star takes nothing, then "b", then "bb",
    // after which "c" fits. On "ab\nc" it stops at the newline and fails.
    for (size_t n = 0; n <= text.size() && (n == 0 || text[n - 1] != '\n'); ++n)
      if (matches(pattern.substr(1), text.substr(n))) return true;
    return false;
  }
  return !text.empty() && pattern[0] == text[0] && matches(pattern.substr(1), text.substr(1));
}

struct Case {
  // Printed by the trace when a check fails, so it should tell the cases apart.
  const char* what;
  // Sets up the case's files in dir and gives the program's arguments.
  std::function<std::vector<std::string>(const TempDir& dir)> setUp;
  // In the table, 2 goes with an option value, script or replay whose content is refused, 1 with a
  // file or folder that cannot be used, and 0 with a problem the run survives.
  int code;
  // The whole of standard error: one line; DIR stands for the scratch folder, '*' for any text.
  std::string says;
};

std::string expand(std::string text, const TempDir& dir) {
  const std::string root = dir.file("");
  // The slash is replaced along with DIR, so the root has to end in one. Each search starts again
  // from the front, which handles several mentions in one message but would never end if the root
  // itself contained "DIR/".
  for (size_t at; (at = text.find("DIR/")) != std::string::npos;) text.replace(at, 4, root);
  return text;
}

TEST(BadInput, TheProgramRefusesItWithOneLineAndTheExitCodeItDeserves) {
  const std::string sheet = "UI/Expression1.png";
  // Only the six-byte signature of a GIF, with no picture behind it.
  const std::string gif = "GIF89a";
  const Case cases[] = {
      {"a pause between pictures that is no number of frames",
       [](const TempDir&) {
         // strtod accepts "inf" as a number, so a parse that succeeds is not enough to accept the
         // value.
         return std::vector<std::string>{"--headless", "--screenshot", "x.png", "--screenshot-every", "inf"};
       },
       2, "pobbly: --screenshot-every needs a positive number of seconds, at most 86400, not 'inf'\n"},
      {"a pause of 1e300 s",
       [](const TempDir&) {
         // Finite, unlike the case above, yet far too large to convert to an integer; the upper
         // bound has to catch it. 86400 s is one day.
         return std::vector<std::string>{"--headless", "--screenshot", "x.png", "--screenshot-every", "1e300"};
       },
       2, "pobbly: --screenshot-every needs a positive number of seconds, at most 86400, not '1e300'\n"},
      {"an asset folder that does not exist",
       [](const TempDir& d) {
         return std::vector<std::string>{"--headless", "--frames", "1", "--assets", d.file("nowhere")};
       },
       1, "pobbly: --assets DIR/nowhere: no such folder\n"},
      {"an empty asset folder",
       [](const TempDir& d) {
         fs::create_directories(d.file("empty"));
         return std::vector<std::string>{"--headless", "--frames", "1", "--assets", d.file("empty")};
       },
       1, "pobbly: --assets DIR/empty: the folder is empty\n"},
      {"a pack without its tile sheet",
       [&](const TempDir& d) {
         return std::vector<std::string>{"--headless", "--autoplay", "--assets", packWith(d, sheet, nullptr)};
       },
       1, "pobbly: DIR/pack/UI/Expression1.png: the tile sheet is missing\n"},
      {"a tile sheet that is no picture",
       [&](const TempDir& d) {
         return std::vector<std::string>{"--headless", "--autoplay", "--assets", packWith(d, sheet, &gif)};
       },
       1, "pobbly: DIR/pack/UI/Expression1.png: the tile sheet is not a picture this program can read (*)\n"},
      {"a truncated tile sheet",
       [&](const TempDir& d) {
         // 300 bytes keep the PNG signature (8 bytes) and the whole IHDR chunk (25 bytes), so the
         // size can still be read and only later data is missing.
         std::string png = test::readText(std::string(POBBLY_DEFAULT_ASSETS) + "/" + sheet).substr(0, 300);
         return std::vector<std::string>{"--headless", "--autoplay", "--assets", packWith(d, sheet, &png)};
       },
       1, "pobbly: DIR/pack/UI/Expression1.png: the tile sheet is cut short\n"},
      // Refused from its header, before anything decodes 16000 x 16000 pixels (1 GB).
      {"a tile sheet of 16000 x 16000",
       [&](const TempDir& d) {
         std::string png = test::readText(std::string(POBBLY_DEFAULT_ASSETS) + "/" + sheet);
         // The explicit length is needed because the first byte is zero and would otherwise end
         // the string at once. PNG stores sizes with the high byte first: 0x3e80 is 62 x 256 + 128
         // = 16000.
         const std::string huge("\x00\x00\x3e\x80\x00\x00\x3e\x80", 8);  // IHDR's width and height
         // Width starts at byte 16, after the 8-byte signature, the chunk's 4-byte length and its
         // 4-byte type. The chunk's checksum is left as it was, so the expected message depends on
         // the size being judged first.
         png.replace(16, 8, huge);
         return std::vector<std::string>{"--headless", "--autoplay", "--assets", packWith(d, sheet, &png)};
       },
       1,
       "pobbly: DIR/pack/UI/Expression1.png: the tile sheet is 16000 x 16000 pixels, over the 2000 x 5680 this "
       "program reads\n"},
      // The decoder's complaint is said in the program's one line, not printed by libpng.
      {"a tile sheet whose compressed rows are damaged",
       [&](const TempDir& d) {
         std::string png = test::readText(std::string(POBBLY_DEFAULT_ASSETS) + "/" + sheet);
         // The chunk's data starts 4 bytes after the start of its type name, so this hits byte 36
         // of the compressed stream. Flipping all eight bits guarantees a change whatever the byte
         // was.
         png[png.find("IDAT") + 40] ^= '\xff';
         return std::vector<std::string>{"--headless", "--autoplay", "--assets", packWith(d, sheet, &png)};
       },
       1, "pobbly: DIR/pack/UI/Expression1.png: the tile sheet is not a picture this program can read (*)\n"},
      {"a script that names a folder",
       [](const TempDir& d) {
         fs::create_directories(d.file("scripts"));
         return std::vector<std::string>{"--headless", "--script", d.file("scripts")};
       },
       1, "pobbly: cannot read the script DIR/scripts: is a folder, not a file\n"},
      {"a script of one line over the size bound",
       [](const TempDir& d) {
         // The "# " and the newline put the file three bytes over the bound. The file is refused
         // as a whole, so the message carries no line number, unlike the advance case below.
         return std::vector<std::string>{"--headless", "--script",
                                         d.write("big.txt", "# " + std::string(kMaxScriptBytes, 'x') + "\n")};
       },
       2, "DIR/big.txt: longer than the 1 MiB this program reads\n"},
      {"a script that advances 10^18 s",
       [](const TempDir& d) {
         return std::vector<std::string>{"--headless", "--script", d.write("s.txt", "advance 1e18\n")};
       },
       2, "DIR/s.txt:1: advance runs at most 35791394 s at a time, not '1e18'\n"},
      {"a replay of -5 frames",
       [](const TempDir& d) {
         // -5 is valid JSON, so the refusal has to come from the range check and not from the
         // parser.
         return std::vector<std::string>{"--headless", "--replay", d.write("r.replay", replayWith("-5", "{}"))};
       },
       2, "DIR/r.replay: frames is -5, not a whole number from 0 to 21600000\n"},
      {"a replay of 10^15 frames",
       [](const TempDir& d) {
         // Too big for 32 bits but not for 64. The message must repeat it in full, so it cannot be
         // narrowed before the check.
         return std::vector<std::string>{"--headless", "--replay",
                                         d.write("r.replay", replayWith("1000000000000000", "{}"))};
       },
       2, "DIR/r.replay: frames is 1000000000000000, not a whole number from 0 to 21600000\n"},
      {"a replay whose setting is 2^40",
       [](const TempDir& d) {
         // The low 32 bits of 2^40 are all zero, so cutting it to an int would quietly give 0
         // coins. The frame count is valid here, leaving the setting as the only fault.
         return std::vector<std::string>{"--headless", "--replay",
                                         d.write("r.replay", replayWith("10", R"({"Jinb": 1099511627776})"))};
       },
       2, "DIR/r.replay: settings key Jinb is 1099511627776, not a whole number from -2147483648 to 2147483647\n"},
      {"a recording onto a full disk",
       [](const TempDir&) {
         // On Linux /dev/full opens normally and fails each write with "no space left". With
         // buffered output the error may appear only at the flush or close, so those results
         // matter too.
         return std::vector<std::string>{"--headless", "--frames", "1", "--record", "/dev/full"};
       },
       1, "pobbly: cannot write the replay /dev/full: No space left on device\n"},
      {"a picture onto a full disk",
       [](const TempDir&) {
         return std::vector<std::string>{"--headless", "--frames", "1", "--screenshot", "/dev/full"};
       },
       1, "pobbly: cannot write /dev/full: No space left on device\n"},
      {"a state dump onto a full disk",
       [](const TempDir&) {
         return std::vector<std::string>{"--headless", "--frames", "1", "--dump", "/dev/full"};
       },
       1, "pobbly: cannot write /dev/full: No space left on device\n"},
      // The run goes on, saving into a fresh store, and says so once.
      {"a settings.db that is not a store of ours",
       [](const TempDir& d) {
         fs::create_directories(d.file("data"));
         // A SQLite file starts with a fixed text header, which these bytes lack. The stars in the
         // expected name cover the parts that vary from run to run.
         d.write("data/settings.db", std::string(4096, 'x'));
         return std::vector<std::string>{"--headless", "--frames", "1", "--data-dir", d.file("data")};
       },
       0,
       "pobbly: settings file DIR/data/settings.db is not a SQLite database (file is not a database); it was moved to "
       "DIR/data/settings.db.unreadable-*-* and a fresh store is used\n"},
      {"a settings folder that cannot be made",
       [](const TempDir& d) {
         // A plain file in the folder's place makes creation fail even for root, which removing
         // permissions would not.
         d.write("data", "a file where the data folder should be");
         return std::vector<std::string>{"--headless", "--frames", "1", "--data-dir", d.file("data")};
       },
       1, "pobbly: cannot create the data directory DIR/data\n"},
      {"a text where the coins should be",
       [](const TempDir& d) {
         {
           // The inner block closes the store before the program opens the same database.
           std::string error;
           auto store = SqliteSettingsStore::open(d.file("data/settings.db"), &error);
           store->setString("Jinb", "700");
           store->setInt("jiaocheng", 20);
         }
         // The complaint is expected once, although the run lasts 240 frames.
         return std::vector<std::string>{"--headless", "--frames", "240", "--data-dir", d.file("data")};
       },
       0,
       "pobbly: settings key 'Jinb' holds the text '700', not an int; it reads as the default 500 until the game "
       "writes it over\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new folder for each case keeps one case's pack, data and output files from reaching the
    // next.
    TempDir dir;
    Outcome r = runProgram(k.setUp(dir), dir);
    EXPECT_EQ(r.code, k.code);
    // PrintToString shows newlines as escapes, so a missing or extra line end is visible in the
    // failure.
    EXPECT_TRUE(matches(expand(k.says, dir), r.err)) << testing::PrintToString(r.err);
  }
}

// Files may not pass 40 KiB (ulimit -f, whose SIGXFSZ kills a program that does not ignore
// it): a 60 KB value cannot be saved, and the game says so, plays on, and says so again once a
// small value can be saved; the store keeps what was saved.
TEST(BadInput, AFileSizeLimitDuringPlayIsSaidAsAFullDiskOnceAndAgainWhenSavingWorks) {
  TempDir dir;
  const std::string big(60000, 'b');
  // Coins is set to 7 while the oversized value still blocks saving, which must not bring a second
  // complaint. Shrinking Big then lets saving resume, and Coins 8 shows that later changes are
  // saved as well.
  const std::string script = dir.write("s.txt", "set jiaocheng int 20\nadvance 3\nset Big string " + big +
                                                    "\nadvance 1\nset Coins int 7\nadvance 1\n"
                                                    "set Big string small\nadvance 1\nset Coins int 8\nadvance 1\n");
  // The limit binds only this shell and the program it starts; the script, itself over 40960
  // bytes, was already written by the test process.
  Outcome r = runProgram({"--headless", "--script", script, "--data-dir", dir.file("data")}, dir,
                         "ulimit -f 80; ");  // blocks of 512 bytes in the POSIX shell
  EXPECT_EQ(r.code, 0);
  const std::string file = dir.file("data/settings.db");
  // Compared exactly, without wildcards, so a repeated complaint or a missing recovery line fails.
  EXPECT_EQ(r.err, "pobbly: settings cannot be saved to " + file +
                       " (the disk is full for this program: no file may pass 40960 bytes (File too large)); they "
                       "are kept in memory and saved once the file can be written again\n"
                       "pobbly: settings are saved to " + file + " again\n");
  std::string error;
  // Opened after the program has exited, so the values come from the file and not from what the
  // game kept in memory.
  auto store = SqliteSettingsStore::open(file, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->getString("Big", ""), "small");
  EXPECT_EQ(store->getInt("Coins", 0), 8);
}

}  // namespace
}  // namespace pobbly
