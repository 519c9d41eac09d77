// Reading a replay from any bytes: it never crashes or hangs; a refused replay says why in one
// line of printable text, and an accepted one keeps its bounds and saves to a text that reads
// back to the same replay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/desktop/tools/replay.h"

using namespace pobbly;

namespace {
bool printableLine(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto log = ReplayLog::parse(text, "fuzz.replay", &error);
  if (!log) {
    if (error.rfind("fuzz.replay: ", 0) != 0 || error.size() > 500 || !printableLine(error)) std::abort();
    return 0;
  }
  if (log->frames > kMaxReplayFrames) std::abort();
  uint64_t last = 0;
  for (const auto& in : log->input) {
    if (in.frame > log->frames || in.frame < last) std::abort();
    last = in.frame;
  }
  std::string saved = log->text();
  auto again = ReplayLog::parse(saved, "saved", &error);
  if (!again || again->text() != saved) std::abort();
  return 0;
}
