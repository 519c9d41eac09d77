#include "host/web/web_host.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/core/sha256.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"

namespace {

// The stored identifier, or a new one of 32 lowercase hex characters from the browser's
// cryptographic generator, stored for the next visit. A copy on the C heap (free it), made with
// _malloc and stringToUTF8: Debian's Emscripten links its library helper stringToNewUTF8 only
// when its own code needs it, so from here it is not there to call.
// clang-format off
EM_JS(char*, pobbly_device_id, (const char* item), {
  const name = UTF8ToString(item);
  let id = null;
  try {
    id = window.localStorage.getItem(name);
  } catch (e) {
  }
  if (!id || !new RegExp("^[0-9a-f]{32}$").test(id)) {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    id = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    try {
      window.localStorage.setItem(name, id);
    } catch (e) {
    }
  }
  const size = lengthBytesUTF8(id) + 1;
  const p = _malloc(size);
  stringToUTF8(id, p, size);
  return p;
});
// clang-format on

// The text of a localStorage item, "" when there is none or storage is shut. A copy on the C
// heap (free it).
// clang-format off
EM_JS(char*, pobbly_stored_text, (const char* item), {
  let text = null;
  try {
    text = window.localStorage.getItem(UTF8ToString(item));
  } catch (e) {
  }
  text = text || "";
  const size = lengthBytesUTF8(text) + 1;
  const p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
// clang-format on

// clang-format off
EM_JS(void, pobbly_share_text, (const char* text), {
  const t = UTF8ToString(text);
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(t).catch(() => {});
});
// clang-format on

}  // namespace

namespace pobbly {

WebHost::WebHost(Clock& clock, Log& log, std::string signingKey)
    : clock_(clock), log_(log), key_(std::move(signingKey)) {}

void WebHost::install(RegistryHostBridge& bridge) { installHostMethods(bridge, *this); }

const std::string& WebHost::deviceId() {
  // Kept after the first call, so the identifier stays the same for the host's life even when
  // storage fails.
  if (deviceId_.empty()) {
    char* id = pobbly_device_id(kDeviceIdItem);
    if (id) {
      deviceId_ = id;
      std::free(id);
    }
  }
  return deviceId_;
}

std::string WebHost::timeStamp() {
  lastTime_ = std::to_string(clock_.nowSeconds());
  return *lastTime_;
}

// Falls back to the clock only when no time stamp has been handed out yet.
std::string WebHost::requestTime() const { return lastTime_ ? *lastTime_ : std::to_string(clock_.nowSeconds()); }

std::string WebHost::querySignature() { return sign("imei=" + deviceId() + "&t=" + requestTime()); }

std::string WebHost::uploadSignature(std::string_view nameUtf8, int32_t score) {
  // The field order must match the server's signedMessage: imei, score, name, t, with the name not
  // percent-encoded.
  std::string message = "imei=" + deviceId() + "&score=" + std::to_string(score) + "&name=";
  message += nameUtf8;
  message += "&t=" + requestTime();
  return sign(message);
}

std::string WebHost::sign(const std::string& message) {
  // The stored key is read at each signature, as a key file is.
  std::string key = key_;
  if (key.empty()) {
    if (char* stored = pobbly_stored_text(kSignKeyItem)) {
      key = stored;
      std::free(stored);
    }
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
  }
  if (key.empty()) {
    if (!warnedUnsigned_) {
      log_.write(
          "host: no signing key (scripts/web gives the page its server's; else configure with "
          "-DPOBBLY_WEB_SIGN_KEY=... or store the page's pobbly.sign-key): rank requests go unsigned, and a server "
          "that checks signatures refuses them");
      warnedUnsigned_ = true;
    }
    return {};
  }
  return hmacSha256Hex(key, message);
}

void WebHost::share(std::string_view method, int32_t score) {
  pobbly_share_text(shareText(score).c_str());
}

}  // namespace pobbly
