/*
 * Folds names for searches and turns game ids between hex text and 16 bytes; gameIdText gives back
 * the 32 digits that gameIdOf read.
 */
#include "server/src/store.h"

namespace rankd {

std::string foldName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<GameId> gameIdOf(std::string_view hex) {
  // Keeps every hex[2 * i + 1] below in range; digits past the 32nd are not looked at.
  if (hex.size() < kGameIdDigits) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  GameId id{};
  for (size_t i = 0; i < id.size(); ++i) {
    const int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit is the high half: "a3" gives 10 << 4 | 3 = 163.
    id[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return id;
}

std::string gameIdText(const GameId& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(kGameIdDigits);
  for (uint8_t byte : id) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

}  // namespace rankd
