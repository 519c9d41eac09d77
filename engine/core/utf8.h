// UTF-8 texts by character (code point), for text entry and its length limits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pobbly::utf8 {

// The characters of a text, each as its bytes; bytes that begin no valid character are skipped.
std::vector<std::string_view> characters(std::string_view text);
// The code points of a text; bytes that begin no valid character are skipped.
std::vector<char32_t> codePoints(std::string_view text);
// Whether every byte belongs to a well-formed character.
bool isValid(std::string_view text);

}  // namespace pobbly::utf8
