// Base64 (RFC 4648, the standard alphabet with "=" padding): binary bytes kept in a text
// setting. The reader is strict: anything but the canonical encoding of some bytes is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pobbly {

std::string base64Encode(std::string_view bytes);
// The bytes back; nothing for text that is not canonical base64 (a character outside the
// alphabet, a length that is not a multiple of 4, padding anywhere but at the end, or unused
// bits that are not zero).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace pobbly
