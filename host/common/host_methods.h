// The host methods the game calls (device identifier, time stamp, request signatures, sharing),
// as one interface that each host answers in its own way, and their registration into a
// RegistryHostBridge under the class, method names and signatures the game looks up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pobbly {

class RegistryHostBridge;

class HostMethods {
 public:
  static constexpr const char* kHostClass = "net/qerva/pobbly/PobblyMM";

  virtual ~HostMethods() = default;
  // 32 lowercase hex characters, made on first use and kept by the host.
  virtual const std::string& deviceId() = 0;
  // Unix seconds in decimal; remembered as the time stamp of the request being built.
  virtual std::string timeStamp() = 0;
  // Lowercase hex HMAC-SHA256 of "imei=<id>&t=<t>", or "" with no key.
  virtual std::string querySignature() = 0;
  // Lowercase hex HMAC-SHA256 of "imei=<id>&score=<score>&name=<name>&t=<t>", or "" with no
  // key. The name is signed as its UTF-8 bytes, before any percent-encoding.
  virtual std::string uploadSignature(std::string_view nameUtf8, int32_t score) = 0;
  // Lowercase hex HMAC-SHA256 of "imei=<id>&t=<t>&proof=<the proof's SHA-256 in lowercase hex>",
  // or "" with no key.
  virtual std::string proofSignature(std::string_view proofSha256) {
    return sign("imei=" + deviceId() + "&t=" + requestTime() + "&proof=" + std::string(proofSha256));
  }
  // The time stamp of the request being built, and the HMAC of a message ("" with no key).
  virtual std::string requestTime() const = 0;
  virtual std::string sign(const std::string& message) = 0;
  // "ShareFriendS" or "ShareQuan" with the score of the game.
  virtual void share(std::string_view method, int32_t score) = 0;
  // A line the game shows for a moment after a share, saying where it went (the desktop saves a
  // card and copies the text); empty where the platform's own sharing shows itself.
  virtual std::string shareNote() const { return {}; }
};

// Registers getItem, getTime, getSign, setSign, proofSign, returnObject, the two share methods and
// shareNote; the
// host must outlive the bridge's use of them.
void installHostMethods(RegistryHostBridge& bridge, HostMethods& host);

// The share text for a score.
std::string shareText(int32_t score);

}  // namespace pobbly
