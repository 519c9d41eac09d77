// Bounds on what the server reads of one request, shared with the fuzz target so that it reads
// requests exactly as the server does.
#pragma once

#include <cstddef>

namespace rankd {

// The request line and the headers together.
inline constexpr size_t kRequestHeaderLimit = 8 * 1024;
// Game requests have no body; a small one is read and ignored.
inline constexpr size_t kRequestBodyLimit = 1024;
// A game's proof: a long game's is a few kilobytes.
inline constexpr size_t kProofBodyLimit = 64 * 1024;

}  // namespace rankd
