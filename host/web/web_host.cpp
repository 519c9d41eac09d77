#include "host/web/web_host.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/core/sha256.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"

namespace {

// The stored identifier, or a new one of 32 lowercase hex characters from the browser's
// cryptographic generator, stored for the next visit. A copy on the C heap (free it).
// clang-format off
EM_JS(char*, pobbly_device_id, (const char* item), {
  const name = UTF8ToString(item);
  let id = null;
  try {
    id = window.localStorage.getItem(name);
  } catch (e) {
  }
  if (!id || ! / ^[0 - 9a - f] {
        32
      } $ /.test(id)) {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    id = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    try {
      window.localStorage.setItem(name, id);
    } catch (e) {
    }
  }
  return stringToNewUTF8(id);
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

std::string WebHost::requestTime() const { return lastTime_ ? *lastTime_ : std::to_string(clock_.nowSeconds()); }

std::string WebHost::querySignature() { return sign("imei=" + deviceId() + "&t=" + requestTime()); }

std::string WebHost::uploadSignature(std::string_view nameUtf8, int32_t score) {
  std::string message = "imei=" + deviceId() + "&score=" + std::to_string(score) + "&name=";
  message += nameUtf8;
  message += "&t=" + requestTime();
  return sign(message);
}

std::string WebHost::sign(const std::string& message) {
  if (key_.empty()) {
    if (!warnedUnsigned_) {
      log_.write(
          "host: this build has no signing key (configure with -DPOBBLY_WEB_SIGN_KEY=...); rank requests go unsigned");
      warnedUnsigned_ = true;
    }
    return {};
  }
  return hmacSha256Hex(key_, message);
}

void WebHost::share(std::string_view method, int32_t score) {
  pobbly_share_text(shareText(score).c_str());
  log_.write("host: " + std::string(method) + ": the share text went to the clipboard");
}

}  // namespace pobbly
