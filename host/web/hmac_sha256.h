// HMAC-SHA256 for the browser build, which has no OpenSSL (and the browser's own digest is
// asynchronous, while the host's signing methods answer at once).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pobbly {

std::array<uint8_t, 32> sha256(std::string_view data);
std::array<uint8_t, 32> hmacSha256(std::string_view key, std::string_view message);
// Lowercase hex of the digest.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

}  // namespace pobbly
