// Reading a script from any bytes: it never crashes or hangs; a refused script names its line
// in one short line of printable text, and an accepted one holds only commands a run can do.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/desktop/tools/script.h"

using namespace pobbly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = parseScript(text, "fuzz.txt", error);
  if (!script) {
    if (error.rfind("fuzz.txt:", 0) != 0 || error.size() > 400) std::abort();
    for (unsigned char c : error)
      if (c < 0x20 || c == 0x7f) std::abort();
    return 0;
  }
  for (const ScriptCommand& c : script->commands) {
    if (c.line < 1 || c.frames < 0 || c.finger < 0 || c.seconds < 0) std::abort();
    if (!std::isfinite(c.point.x) || !std::isfinite(c.point.y)) std::abort();
  }
  if (script->preludeLength() > script->commands.size()) std::abort();
  return 0;
}
