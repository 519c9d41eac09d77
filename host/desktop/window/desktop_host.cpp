/*
 * Answers the game's host calls on the desktop: a lasting random device identifier, time stamps,
 * HMAC-SHA256 request signatures and share cards. For one request, timeStamp has to be called
 * before the signature: it stores the value that requestTime then puts into the signed message, so
 * both carry the same t. The two signature methods build their message from deviceId and
 * requestTime and pass it to sign, which looks the key up anew for each call. The identifier, the
 * key file and the cards all live under dataDir_.
 */
#include "host/desktop/window/desktop_host.h"

#include <SDL.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "game/proof/game_proof.h"
#include "host/desktop/window/data_dir.h"
#include "host/desktop/window/share_card.h"

namespace pobbly {

namespace fs = std::filesystem;

namespace {

constexpr size_t kDeviceIdBytes = 16;  // 32 hex characters
constexpr size_t kDigestBytes = 32;    // SHA-256

// Two digits per byte, high half first: 0xA7 becomes "a7", and a zero byte still gives "00", so n
// bytes make exactly 2n characters.
std::string toHex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // An empty file inserts nothing and sets the fail bit of ss, but str() still gives "". Callers
  // can therefore tell an empty file from one that cannot be opened, which is nullopt.
  ss << in.rdbuf();
  return ss.str();
}

bool writeFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffered bytes, so a full disk shows up in the stream state tested below;
  // a file that never opened fails the same test.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

DesktopHost::DesktopHost(std::string dataDir, Clock& clock, Log& log)
    : dataDir_(std::move(dataDir)), clock_(clock), log_(log) {}

void DesktopHost::install(RegistryHostBridge& bridge) { installHostMethods(bridge, *this); }

// Tries the cached value, then the file, then makes a new identifier. A non-empty deviceId_ means
// the matter is settled for the life of this host.
const std::string& DesktopHost::deviceId() {
  if (!deviceId_.empty()) return deviceId_;
  const fs::path path = fs::path(dataDir_) / kDeviceIdFile;
  if (auto stored = readFile(path)) {
    std::string id = trimRight(*stored);
    if (isDeviceId(id)) return deviceId_ = id;
    log_.write("host: " + path.string() + " does not hold a device identifier; making a new one");
  }

  unsigned char bytes[kDeviceIdBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    log_.write("host: no random bytes for a device identifier");
    // Still empty here, so the caller gets "" and the next call tries again.
    return deviceId_;
  }
  std::string id = toHex(bytes, sizeof bytes);

  // Written beside the final name and then linked in, so a reader never sees half a file and
  // two programs starting together agree on the first identifier made.
  std::error_code ec;
  // The process id in the name keeps two running programs from writing to the same temporary file.
  const fs::path temp =
      fs::path(dataDir_) / (std::string(kDeviceIdFile) + ".tmp-" + std::to_string(static_cast<long>(getpid())));
  if (!ensureDir(dataDir_) || !writeFile(temp, id + "\n")) {
    log_.write("host: cannot write " + path.string() + "; the device identifier lasts this run only");
    fs::remove(temp, ec);
    return deviceId_ = id;
  }
  // Making a link fails when the name is taken instead of replacing it. The program that links
  // second therefore lands in the file_exists branch and takes over the identifier already stored.
  fs::create_hard_link(temp, path, ec);
  if (ec == std::errc::file_exists) {
    std::optional<std::string> theirs = readFile(path);
    if (theirs && isDeviceId(trimRight(*theirs))) {
      id = trimRight(*theirs);
    } else {
      fs::rename(temp, path, ec);  // replaces the file that held no identifier
    }
    ec.clear();
  } else if (ec) {
    fs::rename(temp, path, ec);  // file systems without hard links
    if (ec) log_.write("host: cannot keep " + path.string() + "; the device identifier lasts this run only");
  }
  // After a link this drops the extra name and the identifier file stays; after a successful
  // rename there is nothing left to remove. Passing ec keeps a failure from throwing.
  fs::remove(temp, ec);
  return deviceId_ = id;
}

std::string DesktopHost::timeStamp() {
  lastTime_ = std::to_string(clock_.nowSeconds());
  return *lastTime_;
}

// With no time stamp handed out yet, each call reads the clock afresh and two calls may differ.
std::string DesktopHost::requestTime() const { return lastTime_ ? *lastTime_ : std::to_string(clock_.nowSeconds()); }

std::string DesktopHost::querySignature() { return sign("imei=" + deviceId() + "&t=" + requestTime()); }

std::string DesktopHost::uploadSignature(std::string_view nameUtf8, int32_t score) {
  std::string message = "imei=" + deviceId() + "&score=" + std::to_string(score) + "&name=";
  message += nameUtf8;
  message += "&t=" + requestTime();
  return sign(message);
}

// An empty environment variable counts as unset and falls through to the file. Trailing white
// space is cut from the file's key but not from the environment's, and a file of nothing but white
// space gives no key.
std::optional<std::string> DesktopHost::signingKey() {
  if (const char* env = std::getenv(kSignKeyEnv); env && *env) return std::string(env);
  if (auto stored = readFile(fs::path(dataDir_) / kSignKeyFile)) {
    std::string key = trimRight(std::move(*stored));
    if (!key.empty()) return key;
  }
  return std::nullopt;
}

std::string DesktopHost::sign(const std::string& message) {
  std::optional<std::string> key = signingKey();
  if (!key) {
    // The warning is logged once per host, since every later unsigned request would repeat it.
    if (!warnedUnsigned_) {
      log_.write(std::string("host: no signing key (set ") + kSignKeyEnv + " or write one to " +
                 (fs::path(dataDir_) / kSignKeyFile).string() + "); rank requests go unsigned");
      warnedUnsigned_ = true;
    }
    return {};
  }
  unsigned char digest[kDigestBytes];
  size_t length = 0;
  const unsigned char* ok =
      EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key->data(), key->size(),
                reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, sizeof digest, &length);
  // Wipes this copy of the key before the result is examined, so the failure path passes through
  // it too.
  OPENSSL_cleanse(key->data(), key->size());
  if (!ok || length != kDigestBytes) {
    log_.write("host: HMAC-SHA256 failed; the request goes unsigned");
    return {};
  }
  return toHex(digest, length);
}

void DesktopHost::share(std::string_view method, int32_t score) {
  Share s;
  s.method = std::string(method);
  s.score = score;
  s.text = shareText(score);
  // The clipboard belongs to the video subsystem; a headless run has none.
  if (SDL_WasInit(SDL_INIT_VIDEO)) s.onClipboard = SDL_SetClipboardText(s.text.c_str()) == 0;
  s.cardPath = (fs::path(dataDir_) / ("share-" + std::to_string(score) + ".png")).string();
  // The card is attempted only once the folder exists. Its name depends on the score alone, so two
  // shares of 120 both use share-120.png.
  s.cardWritten = ensureDir(dataDir_) && writeShareCard(score, s.cardPath, log_);
  if (s.cardWritten)
    log_.write("host: share card written to " + s.cardPath);
  else
    log_.write("host: cannot write the share card " + s.cardPath);
  // Stored after a failure as well, because shareNote reports from it what went wrong.
  lastShare_ = std::move(s);
}

std::string DesktopHost::shareNote() const {
  if (!lastShare_) return {};
  const Share& s = *lastShare_;
  if (!s.cardWritten) return "the share card could not be saved to " + dataDir_;
  return "saved to " + s.cardPath + (s.onClipboard ? ", text copied" : "");
}

}  // namespace pobbly
