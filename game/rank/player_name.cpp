/*
 * Judges a typed name in one pass over its code points.
 */
#include "game/rank/player_name.h"

#include "engine/core/utf8.h"

namespace pobbly::rank {

bool isAcceptableName(std::string_view utf8) {
  if (utf8.empty() || !utf8::isValid(utf8)) return false;
  bool shows = false;
  for (char32_t c : utf8::codePoints(utf8)) {
    // 0x7F to 0x9F are DEL and the C1 controls; U+2028 and U+2029 are the line and paragraph
    // separators.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
    if (c != U' ' && c != U'\u3000' && c != U'\u00A0') shows = true;
  }
  return shows;
}

}  // namespace pobbly::rank
