// The keys a host passes to the director for the keyboard's highlight (key_focus.h), and their
// names as scripts and replays write them.
#pragma once

#include <optional>
#include <string_view>

namespace pobbly {

// The keys that reach the focus; the host maps its own key codes onto these.
enum class Key : int {
  Left = 1,
  Right,
  Up,
  Down,
  Tab,
  BackTab,  // Shift+Tab
  Space,
  Enter,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
};
inline constexpr int kFirstKey = static_cast<int>(Key::Left);
inline constexpr int kLastKey = static_cast<int>(Key::Digit9);
// Keys by name, as scripts and replays write them: "left", "right", "up", "down", "tab",
// "shift+tab", "space", "enter", "1" to "9".
std::string_view keyName(Key key);
std::optional<Key> keyNamed(std::string_view name);

}  // namespace pobbly
