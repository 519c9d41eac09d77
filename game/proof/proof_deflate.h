// The platform's part of a proof: zlib for its bytes and SHA-256 for its signature. The desktop
// program and the rank server use zlib and OpenSSL (proof_deflate.cpp); the phone and browser
// builds, whose HTTP clients post nothing, have none (proof_deflate_none.cpp) and send no proofs.
#pragma once

#include <string>
#include <string_view>

namespace pobbly {

// The bytes compressed; empty when this build cannot.
std::string deflateProofBytes(const std::string& raw);
// Inflates into `out` no further than maxBytes; false with the reason in `error`, and tooFar
// set when the bytes would inflate past the bound.
bool inflateProofBytes(std::string_view bytes, size_t maxBytes, std::string& out, std::string& error, bool& tooFar);

}  // namespace pobbly
