#include "host/desktop/window/desktop_host.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

namespace pobbly {

namespace fs = std::filesystem;

namespace {

constexpr size_t kDeviceIdBytes = 16;  // 32 hex characters
constexpr size_t kDigestBytes = 32;    // SHA-256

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
  ss << in.rdbuf();
  return ss.str();
}

bool writeFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return static_cast<bool>(out);
}

// ---- the share card ----

struct Rgb {
  uint8_t r, g, b;
};
// Colours of the asset pack's palette, so the card looks like the game.
constexpr Rgb kSkyTop{0x23, 0x20, 0x5a};
constexpr Rgb kSkyLow{0x5a, 0x7f, 0xcf};
constexpr Rgb kCream{0xff, 0xf4, 0xdc};
constexpr Rgb kRim{0xf0, 0x9a, 0x3e};
constexpr Rgb kBrown{0x5a, 0x33, 0x18};
constexpr Rgb kGold{0xff, 0xd5, 0x4a};
constexpr Rgb kInk{0x23, 0x14, 0x33};
constexpr Rgb kTiles[] = {
    {0x3f, 0xae, 0x4e}, {0xff, 0x85, 0xc0}, {0x26, 0x39, 0xb5}, {0xd4, 0x2a, 0x34}, {0xff, 0xd4, 0x3a}};

uint8_t mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

// Blends a colour into one opaque pixel of an ARGB8888 surface with coverage 0..1.
void blendPixel(SDL_Surface* s, int x, int y, Rgb c, double coverage) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h || coverage <= 0) return;
  auto* p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch) + x;
  const uint8_t r = (*p >> 16) & 0xFF, g = (*p >> 8) & 0xFF, b = *p & 0xFF;
  const double t = std::min(coverage, 1.0);
  *p = 0xFF000000u | (uint32_t{mix(r, c.r, t)} << 16) | (uint32_t{mix(g, c.g, t)} << 8) | mix(b, c.b, t);
}

// A filled rounded rectangle with a soft (one pixel) edge.
void fillRoundedRect(SDL_Surface* s, int x0, int y0, int w, int h, int radius, Rgb c) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double cx = std::clamp(px, double(x0 + radius), double(x0 + w - radius));
      const double cy = std::clamp(py, double(y0 + radius), double(y0 + h - radius));
      const double d = std::hypot(px - cx, py - cy);
      blendPixel(s, x, y, c, radius + 0.5 - d);
    }
  }
}

void fillCircle(SDL_Surface* s, double cx, double cy, double radius, Rgb c) {
  for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
    for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x)
      blendPixel(s, x, y, c, radius + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy));
}

// Draws UTF-8 text centred on x with its top at y, with an outline when outline > 0.
void drawText(SDL_Surface* card, TTF_Font* font, const std::string& text, int centreX, int top, Rgb fill,
              Rgb outlineColour, int outline) {
  // An outlined rendering is 2 * outline larger each way; centring both lines them up
  // across, and the plain text is moved down by the outline to line them up down.
  auto blit = [&](SDL_Surface* glyphs, int down) {
    if (!glyphs) return;
    SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
    SDL_Rect at{centreX - glyphs->w / 2, top + down, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, card, &at);
    SDL_FreeSurface(glyphs);
  };
  if (outline > 0) {
    TTF_SetFontOutline(font, outline);
    blit(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{outlineColour.r, outlineColour.g, outlineColour.b, 255}),
         0);
    TTF_SetFontOutline(font, 0);
  }
  blit(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{fill.r, fill.g, fill.b, 255}), outline);
}

}  // namespace

DesktopHost::DesktopHost(std::string dataDir, Clock& clock, Log& log)
    : dataDir_(std::move(dataDir)), clock_(clock), log_(log) {}

void DesktopHost::install(RegistryHostBridge& bridge) { installHostMethods(bridge, *this); }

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
    return deviceId_;
  }
  std::string id = toHex(bytes, sizeof bytes);

  // Written beside the final name and then linked in, so a reader never sees half a file and
  // two programs starting together agree on the first identifier made.
  std::error_code ec;
  const fs::path temp =
      fs::path(dataDir_) / (std::string(kDeviceIdFile) + ".tmp-" + std::to_string(static_cast<long>(getpid())));
  if (!ensureDir(dataDir_) || !writeFile(temp, id + "\n")) {
    log_.write("host: cannot write " + path.string() + "; the device identifier lasts this run only");
    fs::remove(temp, ec);
    return deviceId_ = id;
  }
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
  fs::remove(temp, ec);
  return deviceId_ = id;
}

std::string DesktopHost::timeStamp() {
  lastTime_ = std::to_string(clock_.nowSeconds());
  return *lastTime_;
}

std::string DesktopHost::requestTime() const { return lastTime_ ? *lastTime_ : std::to_string(clock_.nowSeconds()); }

std::string DesktopHost::querySignature() { return sign("imei=" + deviceId() + "&t=" + requestTime()); }

std::string DesktopHost::uploadSignature(std::string_view nameUtf8, int32_t score) {
  std::string message = "imei=" + deviceId() + "&score=" + std::to_string(score) + "&name=";
  message += nameUtf8;
  message += "&t=" + requestTime();
  return sign(message);
}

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
  s.cardWritten = writeShareCard(score, s.cardPath);
  if (s.cardWritten)
    log_.write("host: share card written to " + s.cardPath);
  else
    log_.write("host: cannot write the share card " + s.cardPath);
  lastShare_ = std::move(s);
}

std::string DesktopHost::shareNote() const {
  if (!lastShare_) return {};
  const Share& s = *lastShare_;
  if (!s.cardWritten) return "the share card could not be saved to " + dataDir_;
  return "saved to " + s.cardPath + (s.onClipboard ? ", text copied" : "");
}

bool DesktopHost::writeShareCard(int32_t score, const std::string& path) {
  if (!ensureDir(dataDir_)) return false;
  SDL_Surface* card = SDL_CreateRGBSurfaceWithFormat(0, kCardWidth, kCardHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!card) return false;

  // Sky gradient, a cream panel with an orange rim, a row of tile-coloured dots.
  for (int y = 0; y < kCardHeight; ++y) {
    const double t = double(y) / (kCardHeight - 1);
    const Rgb c{mix(kSkyTop.r, kSkyLow.r, t), mix(kSkyTop.g, kSkyLow.g, t), mix(kSkyTop.b, kSkyLow.b, t)};
    for (int x = 0; x < kCardWidth; ++x) blendPixel(card, x, y, c, 1.0);
  }
  fillRoundedRect(card, 24, 70, kCardWidth - 48, 150, 22, kRim);
  fillRoundedRect(card, 30, 76, kCardWidth - 60, 138, 17, kCream);
  for (int i = 0; i < 5; ++i) fillCircle(card, kCardWidth / 2.0 + (i - 2) * 34, 245, 11, kTiles[i]);

  bool drawn = false;
  if (TTF_Init() == 0) {
    TTF_Font* title = TTF_OpenFont(kShareFont, 44);
    TTF_Font* label = TTF_OpenFont(kShareFont, 24);
    TTF_Font* number = TTF_OpenFont(kShareFont, 64);
    if (title && label && number) {
      drawText(card, title, "Pobbly", kCardWidth / 2, 8, kGold, kInk, 3);
      drawText(card, label, "本局得分", kCardWidth / 2, 86, kBrown, kInk, 0);
      drawText(card, number, std::to_string(score), kCardWidth / 2, 120, kGold, kInk, 3);
      drawn = true;
    } else {
      log_.write(std::string("host: cannot open the font ") + kShareFont + ": " + TTF_GetError());
    }
    for (TTF_Font* f : {title, label, number})
      if (f) TTF_CloseFont(f);
    TTF_Quit();
  }
  if (!drawn) log_.write("host: the share card carries no text");

  // Saved beside the final name and renamed, so a half-written card is never seen.
  const std::string temp = path + ".tmp";
  bool ok = IMG_SavePNG(card, temp.c_str()) == 0;
  SDL_FreeSurface(card);
  std::error_code ec;
  if (ok) fs::rename(temp, path, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace pobbly
