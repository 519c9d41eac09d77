#include "engine/core/utf8.h"

namespace pobbly::utf8 {

namespace {

// The length and value of the character at the start of s, or length 0 when none begins there
// (a stray continuation byte, a truncated or overlong sequence, a surrogate, past U+10FFFF).
size_t decodeOne(std::string_view s, char32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t n = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    n = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

template <class F>
bool walk(std::string_view text, F&& each) {
  bool valid = true;
  while (!text.empty()) {
    char32_t cp = 0;
    size_t n = decodeOne(text, cp);
    if (n == 0) {
      valid = false;
      text.remove_prefix(1);
      continue;
    }
    each(text.substr(0, n), cp);
    text.remove_prefix(n);
  }
  return valid;
}

}  // namespace

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  walk(text, [&](std::string_view c, char32_t) { out.push_back(c); });
  return out;
}

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  walk(text, [&](std::string_view, char32_t cp) { out.push_back(cp); });
  return out;
}

bool isValid(std::string_view text) {
  return walk(text, [](std::string_view, char32_t) {});
}

}  // namespace pobbly::utf8
