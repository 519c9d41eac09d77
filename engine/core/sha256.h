// SHA-256 and HMAC-SHA256 of our own: the proof's digest on every build, and the browser
// host's request signatures (the browser has no OpenSSL, and its own digest is asynchronous,
// while the host's signing methods answer at once). One implementation, checked against
// OpenSSL by the desktop tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pobbly {

std::array<uint8_t, 32> sha256(std::string_view data);
// Lowercase hex of the digest: what a proof's signature covers.
std::string sha256Hex(std::string_view data);

std::array<uint8_t, 32> hmacSha256(std::string_view key, std::string_view message);
// Lowercase hex of the HMAC.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

}  // namespace pobbly
