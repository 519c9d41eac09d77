// Reading a game's proof from any bytes: the input is taken as the proof's inflated form and
// compressed here, so the fuzzer works on the field reader rather than on zlib's checksums. It
// never crashes or hangs, what it accepts stays within the bounds, and encoding what was read
// reads back to the same proof.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/proof/game_proof.h"
#include "game/proof/proof_deflate.h"

using namespace pobbly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  ProofBounds bounds;
  bounds.maxFrames = 60ull * 600;  // ten minutes, so that a frame bound is easy to reach
  bounds.maxInputs = 2000;
  bounds.maxClockChanges = 2000;
  std::string error;
  auto proof = decodeProof(deflateProofBytes(raw), bounds, error);
  if (!proof) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (proof->frames > bounds.maxFrames || proof->input.size() > bounds.maxInputs ||
      proof->clock.size() > bounds.maxClockChanges || proof->settings.size() > bounds.maxSettings ||
      proof->ticket.size() > bounds.maxTicketBytes)
    std::abort();
  std::string again;
  auto reread = decodeProof(encodeProof(*proof), bounds, again);
  if (!reread || !(*reread == *proof)) std::abort();
  return 0;
}
