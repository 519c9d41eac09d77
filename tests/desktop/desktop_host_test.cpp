/*
 * Drives the desktop host the way the game does, by looking up Java-style methods on a bridge and
 * calling them, then checks the answers, the log and the files left in a temporary data folder.
 * Identity, time and signing are linked: the host signs over its stored device identifier and the
 * last time stamp it handed out, so the order of calls matters in those tests. Expected signatures
 * are mostly recomputed through OpenSSL, with a few fixed ones from a worked example. Shares are
 * checked through the host's record of the last one, the card's bytes and SDL's clipboard. The
 * closing tests cover the choice and creation of the data folder without a host.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/sha256.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "host/desktop/window/data_dir.h"
#include "host/desktop/window/desktop_host.h"
#include "host/desktop/window/share_card.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClass = "net/qerva/pobbly/PobblyMM";
constexpr const char* kStringSig = "()Ljava/lang/String;";
// A JNI descriptor: a string and a 32-bit int go in, a string comes out. The lookup needs it to
// match exactly, as does the argument order in callSetSign.
constexpr const char* kSetSignSig = "(Ljava/lang/String;I)Ljava/lang/String;";

// Sets (or with nullptr, removes) an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may stop being valid once setenv or
    // unsetenv runs. If the variable was unset, old_ stays empty and the destructor removes the
    // variable again.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers here pass literals
  // or constants.
  const char* name_;
  std::optional<std::string> old_;
};

// Binary mode keeps the bytes exact for comparisons. A file that can't be opened gives an empty
// string, not an error.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file when this
// returns. An existing file is replaced; the parent folder must already exist.
void writeAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// HMAC-SHA256 in lowercase hex through OpenSSL's one-shot HMAC(), independently of the host.
std::string referenceHmac(const std::string& key, const std::string& message) {
  // Room for the longest digest OpenSSL makes; HMAC() stores the real length, 32 bytes for
  // SHA-256, which become 64 hex digits.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &length);
  std::string hex;
  // Two hex digits and the terminating zero.
  char buf[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", out[i]);
    hex += buf;
  }
  return hex;
}

// A fresh data folder, a fixed clock and a bridge with the desktop host installed. The
// signing key is taken away from the environment so that each test says where its key is.
class DesktopHostTest : public testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<DesktopHost>(dir.string(), clock, log);
    host->install(bridge);
  }

  // An empty optional means the bridge has no such method; an empty string means the method was
  // found and answered with nothing. The tests without a key rely on that difference.
  std::optional<std::string> callString(const char* name) {
    auto m = bridge.findStatic(kClass, name, kStringSig);
    if (!m) return std::nullopt;
    return bridge.text(bridge.call(*m, nullptr, {}));
  }
  std::optional<std::string> callSetSign(const std::string& name, int32_t score) {
    auto m = bridge.findStatic(kClass, "setSign", kSetSignSig);
    if (!m) return std::nullopt;
    return bridge.text(bridge.call(*m, nullptr, {bridge.newString(name), HostValue{score}}));
  }
  // returnObject, then the instance method on what it returned, as the game shares.
  bool callShare(const char* method, int32_t score) {
    // The class name is written here with dots and a slash mixed, unlike kClass, and the lookup
    // must find the method under this spelling too.
    auto ro = bridge.findStatic("net.qerva.pobbly/PobblyMM", "returnObject", "()Ljava/lang/Object;");
    if (!ro) return false;
    HostValue object = bridge.call(*ro, nullptr, {});
    // The method is looked up on the returned object. It returns void, so what a share did has to
    // be read from host->lastShare().
    auto m = bridge.findInstance(object, method, "(I)V");
    if (!m) return false;
    bridge.call(*m, &object, {HostValue{score}});
    return true;
  }
  bool logMentions(const std::string& what) const {
    for (const auto& l : log.lines)
      if (l.find(what) != std::string::npos) return true;
    return false;
  }

  // Declared first so that the variable is gone before the host is built and is put back only
  // after everything else is destroyed.
  ScopedEnv noKey{DesktopHost::kSignKeyEnv, nullptr};
  TempDir temp;
  // A reference into temp, which must therefore be declared above it.
  const fs::path& dir = temp.path;
  FixedClock clock{1700000123};
  RecordingLog log;
  RegistryHostBridge bridge;
  // Declared last, so it is destroyed first, while the clock, log and bridge it was given still
  // exist.
  std::unique_ptr<DesktopHost> host;
};

TEST_F(DesktopHostTest, DeviceIdentifierIsMadeOnceAndKeptInTheDataDir) {
  const std::optional<std::string> id = callString("getItem");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
  EXPECT_EQ(callString("getItem"), id);
  EXPECT_EQ(readAll(dir / "device-id"), *id + "\n");

  // A second host on the same folder (the next run) reads the same identifier.
  DesktopHost again(dir.string(), clock, log);
  // The two hosts share nothing but the folder, so an equal identifier must have come from the
  // file.
  EXPECT_EQ(again.deviceId(), *id);

  // Another folder (another install) gets another random identifier.
  TempDir otherDir;
  DesktopHost other(otherDir.str(), clock, log);
  EXPECT_NE(other.deviceId(), *id);
}

TEST_F(DesktopHostTest, UnreadableIdentifierFileIsReplacedWithANewIdentifier) {
  // The fixture's host already exists at this point, so the test also relies on the file being
  // read when the identifier is first wanted, not when the host is built.
  writeAll(dir / "device-id", "not an id\n");
  const std::string id = host->deviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(readAll(dir / "device-id"), id + "\n");
  EXPECT_TRUE(logMentions("does not hold a device identifier"));
}

TEST_F(DesktopHostTest, IdentifierIsMadeInAFolderThatDoesNotExistYet) {
  fs::path nested = dir / "a" / "b";
  DesktopHost h(nested.string(), clock, log);
  const std::string id = h.deviceId();
  EXPECT_EQ(readAll(nested / "device-id"), id + "\n");
}

TEST_F(DesktopHostTest, TimeStampIsTheClocksUnixSeconds) {
  EXPECT_EQ(callString("getTime"), "1700000123");
  clock.set(1800000000);
  EXPECT_EQ(callString("getTime"), "1800000000");
}

TEST_F(DesktopHostTest, QuerySignatureIsHmacOverImeiAndTheTimeStampHandedOut) {
  ScopedEnv key(DesktopHost::kSignKeyEnv, "shared secret");
  const std::string id = *callString("getItem");
  const std::string t = *callString("getTime");
  clock.advance(5);  // the request carries t, so the signature must be over t, not over now
  // The stamp handed out was 1700000123 and the clock now reads 1700000128; the signature must
  // still be over the former.
  const std::optional<std::string> sign = callString("getSign");
  ASSERT_TRUE(sign);
  EXPECT_EQ(*sign, referenceHmac("shared secret", "imei=" + id + "&t=" + t));
  EXPECT_EQ(sign->size(), 64u);
}

// getTime is not called here, so there is no handed-out stamp and the clock's current time is
// signed.
TEST_F(DesktopHostTest, QuerySignatureBeforeAnyTimeStampUsesNow) {
  ScopedEnv key(DesktopHost::kSignKeyEnv, "k");
  const std::string id = host->deviceId();
  EXPECT_EQ(callString("getSign"), referenceHmac("k", "imei=" + id + "&t=1700000123"));
}

TEST_F(DesktopHostTest, UploadSignatureCoversScoreAndTheNamesUtf8Bytes) {
  ScopedEnv key(DesktopHost::kSignKeyEnv, "shared secret");
  const std::string id = *callString("getItem");
  const std::string t = *callString("getTime");
  struct Case {
    std::string name;
    // The names try plain ASCII, multi-byte UTF-8, the message's own separators and nothing at
    // all; the scores include the largest 32-bit int and a negative one.
    int32_t score;
  } cases[] = {{"Jim", 0}, {"小明", 98765}, {"a b&c=d", 2147483647}, {"", -1}};
  for (const Case& c : cases) {
    // For the second case the message reads imei=<id>&score=98765&name=小明&t=1700000123. The name
    // goes in as raw bytes, so the '&' and '=' of "a b&c=d" are not escaped.
    const std::string expected = referenceHmac(
        "shared secret", "imei=" + id + "&score=" + std::to_string(c.score) + "&name=" + c.name + "&t=" + t);
    EXPECT_EQ(callSetSign(c.name, c.score), expected) << c.name;
  }
  // The signature depends on every value.
  EXPECT_NE(callSetSign("小明", 98765), callSetSign("小明", 98766));
  EXPECT_NE(callSetSign("小明", 98765), callSetSign("小红", 98765));
}

// The worked example of docs/host.md, so that the rank server's authors can trust it.
TEST_F(DesktopHostTest, SignaturesMatchTheDocumentedExample) {
  ScopedEnv key(DesktopHost::kSignKeyEnv, "k");
  // A fixed identifier, together with the fixed clock and key, makes the signatures below
  // constants that can be written out.
  writeAll(dir / "device-id", "0123456789abcdef0123456789abcdef\n");
  DesktopHost h(dir.string(), clock, log);
  EXPECT_EQ(h.timeStamp(), "1700000123");
  EXPECT_EQ(h.querySignature(), "6a75f0ff8f41e3d8e809d737a2b723f59a9a4fc16ce0963081d7ff581767868b");
  EXPECT_EQ(h.uploadSignature("小明", 980),
            "36010fee62acd5cd79e37199bba426f38939bebf26a5308ce08ca5216d5c26a9");
  // A proof of no bytes at all: its SHA-256 is that of the empty string.
  EXPECT_EQ(h.proofSignature(sha256Hex("")), "3bbb6bc3e0870761811bede77ad7446fe648f5f4785781c472c9d186c93c3289");
}

TEST_F(DesktopHostTest, KeyComesFromTheEnvironmentFirstThenTheKeyFile) {
  writeAll(dir / "sign-key", "from file\n");
  const std::string message = "imei=" + host->deviceId() + "&t=1700000123";
  EXPECT_EQ(host->querySignature(), referenceHmac("from file", message)) << "trailing newline is not key";
  {
    ScopedEnv key(DesktopHost::kSignKeyEnv, "from env");
    EXPECT_EQ(host->querySignature(), referenceHmac("from env", message));
  }
  // The inner block has already put the variable back to unset; this sets it to an empty string,
  // which must fall back to the key file in the same way.
  ScopedEnv emptyEnv(DesktopHost::kSignKeyEnv, "");
  EXPECT_EQ(host->querySignature(), referenceHmac("from file", message)) << "an empty variable is no key";
}

TEST_F(DesktopHostTest, WithoutAKeyRequestsGoUnsignedAndThatIsLoggedOnce) {
  writeAll(dir / "sign-key", "\n");  // an empty key file is no key either
  EXPECT_EQ(callString("getSign"), "");
  EXPECT_EQ(callSetSign("Jim", 10), "");
  EXPECT_EQ(callString("getSign"), "");
  int warnings = 0;
  // Each comparison adds 0 or 1. Three unsigned requests of two kinds must leave one such line in
  // total.
  for (const auto& l : log.lines) warnings += l.find("unsigned") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(DesktopHostTest, NeitherTheKeyNorASignatureIsLogged) {
  ScopedEnv key(DesktopHost::kSignKeyEnv, "very-secret-key");
  callString("getItem");
  callString("getTime");
  const std::string a = *callString("getSign");
  const std::string b = *callSetSign("Jim", 100);
  callShare("ShareQuan", 100);
  for (const auto& l : log.lines) {
    EXPECT_EQ(l.find("very-secret-key"), std::string::npos) << l;
    EXPECT_EQ(l.find(a), std::string::npos) << l;
    EXPECT_EQ(l.find(b), std::string::npos) << l;
  }
}

TEST_F(DesktopHostTest, ReturnObjectGivesAnObjectThatShares) {
  ASSERT_TRUE(callShare("ShareFriendS", 12345));
  ASSERT_TRUE(host->lastShare());
  EXPECT_EQ(host->lastShare()->method, "ShareFriendS");
  EXPECT_EQ(host->lastShare()->score, 12345);
  EXPECT_NE(host->lastShare()->text.find("12345"), std::string::npos);
  EXPECT_NE(host->lastShare()->text.find("分"), std::string::npos);

  ASSERT_TRUE(callShare("ShareQuan", 0));
  EXPECT_EQ(host->lastShare()->method, "ShareQuan");
  EXPECT_EQ(host->lastShare()->score, 0);
  // The name is right but the descriptor asks for a long instead of an int, so nothing may be
  // found: overloads are told apart by signature.
  EXPECT_FALSE(bridge.findInstance(bridge.newObject(kClass), "ShareQuan", "(J)V"));
}

// Reads a PNG's size from its header bytes, without any image library.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(const fs::path& p) {
  const std::string bytes = readAll(p);
  // The type of the first chunk is at byte 12, after the 8-byte signature and a 4-byte length;
  // width and height follow at 16 and 20, hence at least 24 bytes.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  auto be32 = [&](size_t at) {
    // The cast to uint8_t comes first because char may be signed, and a byte such as 0xE0 would
    // otherwise widen to 0xFFFFFFE0. The bytes 00 00 01 E0 give 256 + 224 = 480.
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  return std::make_pair(be32(16), be32(20));
}

TEST_F(DesktopHostTest, SharingWritesADecodableCardOfTheScore) {
  ASSERT_TRUE(callShare("ShareQuan", 4321));
  const fs::path card = dir / "share-4321.png";
  EXPECT_EQ(host->lastShare()->cardPath, card.string());
  EXPECT_TRUE(host->lastShare()->cardWritten);
  EXPECT_EQ(pngSize(card), std::make_pair(480u, 270u));

  // pngSize looks only at the header; loading the card through SDL_image shows that the picture
  // data decodes as well.
  SDL_Surface* image = IMG_Load(card.c_str());
  ASSERT_NE(image, nullptr) << IMG_GetError();
  EXPECT_EQ(image->w, 480);
  EXPECT_EQ(image->h, 270);
  SDL_FreeSurface(image);
  EXPECT_FALSE(fs::exists(dir / "share-4321.png.tmp"));
}

// The game's note after a share says where the card went (and that the text was copied, which
// needs SDL's video: not here); before any share there is none, and a card that cannot be
// written is said.
TEST_F(DesktopHostTest, TheShareNoteSaysWhereTheCardWent) {
  EXPECT_EQ(callString("shareNote"), "");
  ASSERT_TRUE(callShare("ShareQuan", 4321));
  EXPECT_EQ(callString("shareNote"), "saved to " + (dir / "share-4321.png").string());
  // A folder can't be overwritten by a file, so saving this card fails. The share call itself
  // still goes through, and the note then names the data folder rather than the card.
  fs::create_directories(dir / "share-77.png");  // a folder where the card should go
  ASSERT_TRUE(callShare("ShareQuan", 77));
  EXPECT_EQ(callString("shareNote"), "the share card could not be saved to " + dir.string());
}

TEST_F(DesktopHostTest, CardsOfDifferentScoresDifferSoTheScoreIsDrawn) {
  // Stops the test with a clear reason when the font is missing, since the comparisons below
  // depend on the score being drawn.
  ASSERT_TRUE(fs::exists(kShareFont)) << "fonts-wqy-zenhei is not installed";
  callShare("ShareQuan", 100);
  callShare("ShareQuan", 100);  // the same score again gives the same picture
  const std::string hundred = readAll(dir / "share-100.png");
  // The file name depends on the score alone, so this overwrites share-100.png; the bytes must
  // match whichever share method was used.
  callShare("ShareFriendS", 100);
  EXPECT_EQ(readAll(dir / "share-100.png"), hundred);
  callShare("ShareQuan", 98765);
  EXPECT_NE(readAll(dir / "share-98765.png"), hundred);
  EXPECT_FALSE(logMentions("no text"));
}

TEST_F(DesktopHostTest, ShareTextGoesToTheClipboardOnlyWhenVideoIsUp) {
  // Another test in the same process may have left video up; the headless half needs it down.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    callShare("ShareQuan", 77);
    EXPECT_FALSE(host->lastShare()->onClipboard);
  }

  // SDL's dummy driver brings video up without a display. The variable must be set before
  // SDL_InitSubSystem, which picks the driver.
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  callShare("ShareFriendS", 88);
  EXPECT_TRUE(host->lastShare()->onClipboard);
  // SDL allocates this text for the caller, so it is copied into a string for the comparison and
  // then released with SDL_free.
  char* clip = SDL_GetClipboardText();
  EXPECT_EQ(std::string(clip), DesktopHost::shareText(88));
  SDL_free(clip);
  // SDL counts the starts of a subsystem, so this undoes only the start above and leaves video up
  // if another test had it up before.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DataDir, FollowsXdgDataHomeElseTheHomeFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/pobbly"},
      {nullptr, "/home/p", "/home/p/.local/share/pobbly"},
      {"", "/home/p", "/home/p/.local/share/pobbly"},
      {"relative/dir", "/home/p", "/home/p/.local/share/pobbly"},  // XDG says: ignore it
  };
  for (const Case& c : cases) {
    // Both variables are restored at the end of each round, so no case sees the values of the one
    // before.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(defaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DataDir, EnsureDirMakesMissingParentsAndRefusesAFile) {
  TempDir temp;
  const fs::path& root = temp.path;
  EXPECT_TRUE(ensureDir((root / "x" / "y" / "z").string()));
  EXPECT_TRUE(fs::is_directory(root / "x" / "y" / "z"));
  EXPECT_TRUE(ensureDir((root / "x").string())) << "an existing folder is fine";
  writeAll(root / "file", "x");
  EXPECT_FALSE(ensureDir((root / "file").string()));
  // A folder can't be made beneath a regular file, so a missing parent is not the only obstacle
  // ensureDir has to report.
  EXPECT_FALSE(ensureDir((root / "file" / "below").string()));
  EXPECT_FALSE(ensureDir(""));
}

}  // namespace
}  // namespace pobbly
