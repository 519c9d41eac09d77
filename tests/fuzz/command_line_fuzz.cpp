// Parsing any command line (the input split into arguments at NUL bytes): it never crashes;
// a refused one says why in one short line of printable text, and an accepted one holds only
// values a run can use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/desktop/window/command_line.h"

using namespace pobbly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  std::string error;
  auto cl = parseCommandLine(args, error);
  if (!cl) {
    if (error.empty() || error.size() > 300) std::abort();
    for (unsigned char c : error)
      if (c < 0x20 || c == 0x7f) std::abort();
    return 0;
  }
  if (cl->frames < -1 || cl->games < 1) std::abort();
  if (!std::isfinite(cl->screenshotEvery) || cl->screenshotEvery < 0 || cl->screenshotEvery > 86400) std::abort();
  if (cl->screenshotEvery > 0 && cl->screenshot.empty()) std::abort();
  return 0;
}
