// Requests as the game sends them: every value percent-encoded from its UTF-8 bytes with the
// unreserved characters left as they are, the parameters in the game's order, signed with
// HMAC-SHA256 over the message of the game's host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/services/url_encoding.h"

namespace rankd::test {

// Values are encoded by the engine's encoder, the one the game's requests use.
using pobbly::percentEncode;
std::string hmacHex(std::string_view key, std::string_view message);
int64_t now();

std::string queryTarget(std::string_view key, const std::string& imei, int64_t t);
// A new game's ticket request: signed as the rank query is.
std::string ticketTarget(std::string_view key, const std::string& imei, int64_t t);
std::string uploadTarget(std::string_view key, const std::string& imei, int64_t score, const std::string& name,
                         int64_t t);
// A proof's POST target, signed over the proof's bytes.
std::string proofTarget(std::string_view key, const std::string& imei, int64_t t, std::string_view proof);
// A device id made from a number: 32 lowercase hex characters.
std::string deviceId(uint64_t n);

}  // namespace rankd::test
