// The desktop's stand-in for the host application class: device identifier, time stamp,
// request signatures and sharing, registered into a RegistryHostBridge under the class and
// method names the game calls. Every file it keeps lives in one data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/common/host_methods.h"

namespace pobbly {

class Clock;
class Log;
class RegistryHostBridge;

class DesktopHost : public HostMethods {
 public:
  // Where the signing key is looked for, in this order.
  static constexpr const char* kSignKeyEnv = "POBBLY_SIGN_KEY";
  static constexpr const char* kSignKeyFile = "sign-key";
  static constexpr const char* kDeviceIdFile = "device-id";

  struct Share {
    std::string method;  // "ShareFriendS" or "ShareQuan"
    int32_t score = 0;
    std::string text;          // the share text, UTF-8
    bool onClipboard = false;  // the text reached the clipboard (needs SDL video)
    std::string cardPath;      // <dataDir>/share-<score>.png
    bool cardWritten = false;
  };

  // The clock and the log must outlive the host and every bridge it is installed into.
  DesktopHost(std::string dataDir, Clock& clock, Log& log);
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // Registers the host methods; the host must outlive the bridge's use of them.
  void install(RegistryHostBridge& bridge);

  // What the host methods return, callable directly.
  // 32 lowercase hex characters, random, made on first use and kept in <dataDir>/device-id.
  const std::string& deviceId() override;
  // Unix seconds in decimal; remembered as the time stamp of the request being built.
  std::string timeStamp() override;
  // Lowercase hex HMAC-SHA256 of "imei=<id>&t=<t>", or "" with no key.
  std::string querySignature() override;
  // Lowercase hex HMAC-SHA256 of "imei=<id>&score=<score>&name=<name>&t=<t>", or "" with no
  // key. The name is signed as its UTF-8 bytes, before any percent-encoding.
  std::string uploadSignature(std::string_view nameUtf8, int32_t score) override;
  // Puts the share text on the clipboard when SDL video is up and writes the share card
  // (share_card.h).
  void share(std::string_view method, int32_t score) override;

  const std::optional<Share>& lastShare() const { return lastShare_; }
  // After a share: "saved to <card>, text copied" (or what failed).
  std::string shareNote() const override;
  const std::string& dataDir() const { return dataDir_; }

  // The share text for a score.
  static std::string shareText(int32_t score) { return pobbly::shareText(score); }

 private:
  std::optional<std::string> signingKey();
  std::string sign(const std::string& message) override;
  // t of the request being built: the last time stamp handed out, or now.
  std::string requestTime() const override;

  std::string dataDir_;
  Clock& clock_;
  Log& log_;
  std::string deviceId_;
  std::optional<std::string> lastTime_;
  bool warnedUnsigned_ = false;
  std::optional<Share> lastShare_;
};

}  // namespace pobbly
