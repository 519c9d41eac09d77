#include "engine/services/log.h"

#include <cstdio>
#include <string>

namespace pobbly {

void StderrLog::write(std::string_view line) {
  if (!enabled_) return;
  // One buffer and one write, so lines from several threads do not interleave.
  std::string out;
  out.reserve(line.size() + 9);
  out += "pobbly: ";
  out += line;
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace pobbly
