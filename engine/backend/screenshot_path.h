// Names of the pictures of a screenshot series, for every backend.
#pragma once

#include <cstdint>
#include <string>

namespace pobbly {

// The path of the index-th periodic screenshot: a "%d" or "%0Nd" in the pattern takes the
// number; without one, "_NNNNNN" is put before the extension.
std::string screenshotPath(const std::string& pattern, uint64_t index);

}  // namespace pobbly
