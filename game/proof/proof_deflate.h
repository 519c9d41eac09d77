// A proof's bytes through zlib, on every build: the desktop program and the rank server link
// Debian's zlib, the phone the NDK's libz, the browser build zlib's source compiled in
// (cmake/web.cmake).
#pragma once

#include <string>
#include <string_view>

namespace pobbly {

// The bytes compressed; empty when zlib fails.
std::string deflateProofBytes(const std::string& raw);
// Inflates into `out` no further than maxBytes; false with the reason in `error`, and tooFar
// set when the bytes would inflate past the bound.
bool inflateProofBytes(std::string_view bytes, size_t maxBytes, std::string& out, std::string& error, bool& tooFar);

}  // namespace pobbly
