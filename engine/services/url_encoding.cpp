// Percent-encoding of a query value, the same in every build: letters, digits, "-", ".", "_"
// and "~" kept, every other byte as %XX in capitals (what libcurl's curl_easy_escape gives).
#include "engine/services/url_encoding.h"

namespace pobbly {

std::string percentEncode(std::string_view value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace pobbly
