// The phone's and the browser's builds: no zlib, no OpenSSL, and HTTP clients that post nothing,
// so their games send no proofs (the game logs that it cannot compress one).
#include "game/proof/game_proof.h"
#include "game/proof/proof_deflate.h"

namespace pobbly {

std::string deflateProofBytes(const std::string&) { return {}; }

bool inflateProofBytes(std::string_view, size_t, std::string&, std::string& error, bool& tooFar) {
  tooFar = false;
  error = "this build reads no proofs";
  return false;
}

std::string sha256Hex(std::string_view) { return {}; }

}  // namespace pobbly
