// Percent-encoding of query values through libcurl: every byte of the UTF-8 text except the
// unreserved characters (letters, digits, "-", ".", "_", "~") becomes %XX.
#pragma once

#include <string>
#include <string_view>

namespace pobbly {

std::string percentEncode(std::string_view value);

}  // namespace pobbly
