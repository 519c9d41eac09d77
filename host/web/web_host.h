// The browser's host methods, registered into a RegistryHostBridge under the class and method
// names the game calls: the device identifier (random, kept in the browser's localStorage),
// the time stamp, the signatures of rank requests and of a game's proof (HMAC-SHA256 with the
// key the build was configured with, else the one in the page's localStorage item
// "pobbly.sign-key", as the other hosts read a key file of their data folder; none: unsigned),
// and sharing (the share text to the clipboard). The log is the console's: it says only what
// the player or a developer should know (no signing key), never a key.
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

class WebHost : public HostMethods {
 public:
  static constexpr const char* kDeviceIdItem = "pobbly.device-id";
  static constexpr const char* kSignKeyItem = "pobbly.sign-key";

  // The clock and the log must outlive the host.
  WebHost(Clock& clock, Log& log, std::string signingKey);
  void install(RegistryHostBridge& bridge);

  const std::string& deviceId() override;
  std::string timeStamp() override;
  std::string querySignature() override;
  std::string uploadSignature(std::string_view nameUtf8, int32_t score) override;
  void share(std::string_view method, int32_t score) override;

 private:
  std::string sign(const std::string& message) override;
  std::string requestTime() const override;

  Clock& clock_;
  Log& log_;
  std::string key_;
  std::string deviceId_;
  std::optional<std::string> lastTime_;
  bool warnedUnsigned_ = false;
};

}  // namespace pobbly
