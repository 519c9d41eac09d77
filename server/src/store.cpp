/*
 * Substring search for board names that folds only A to Z; other bytes must match exactly, and an
 * empty search matches even an empty name.
 */
#include "server/src/store.h"

#include <algorithm>

namespace rankd {

bool nameMatches(std::string_view name, std::string_view search) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto found = std::search(name.begin(), name.end(), search.begin(), search.end(),
                           [&](char a, char b) { return lower(a) == lower(b); });
  return found != name.end() || search.empty();
}

}  // namespace rankd
