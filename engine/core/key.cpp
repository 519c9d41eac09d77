/*
 * Maps keys to their names and back through one table, indexed by a key's distance from kFirstKey,
 * so that the two directions agree.
 */
#include "engine/core/key.h"

#include <iterator>

namespace pobbly {

namespace {

constexpr std::string_view kKeyNames[] = {"left", "right", "up", "down", "tab", "shift+tab", "space", "enter", "1",
                                          "2",    "3",     "4",  "5",    "6",   "7",         "8",     "9"};
// Only the count is checked here; the names must also stand in the enum's order.
static_assert(std::size(kKeyNames) == kLastKey - kFirstKey + 1);

}  // namespace

std::string_view keyName(Key key) {
  const int i = static_cast<int>(key) - kFirstKey;
  return i >= 0 && i < static_cast<int>(std::size(kKeyNames)) ? kKeyNames[i] : std::string_view{};
}

std::optional<Key> keyNamed(std::string_view name) {
  for (size_t i = 0; i < std::size(kKeyNames); ++i)
    if (kKeyNames[i] == name) return static_cast<Key>(kFirstKey + static_cast<int>(i));
  return std::nullopt;
}

}  // namespace pobbly
