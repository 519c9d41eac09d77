// Writing a whole file with every write checked up to its close: buffered writes fail only at
// the flush or the close on a full disk (or /dev/full), which would otherwise leave an empty
// or cut file behind a reported success.
#pragma once

#include <string>
#include <string_view>

namespace pobbly {

// Writes bytes to path; false with error set to "PATH: reason" when any step fails.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace pobbly
