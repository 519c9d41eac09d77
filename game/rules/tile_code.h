// Tile codes: a colour 0 to 4, plus kFrozenOffset while the ice holds, plus kBoxedOffset while
// the tile is in a box. A sprite of the board carries its code as its tag and shows the frame
// of the same number.
#pragma once

namespace pobbly::game {

inline constexpr int kColours = 5;
inline constexpr int kFrozenOffset = 5;
inline constexpr int kBoxedOffset = 10;
inline constexpr int kCodes = 20;  // codes 0 to 19
inline constexpr int kEmpty = -1;  // a cell without a tile

constexpr int colourOf(int code) { return code % kColours; }
constexpr bool isBoxed(int code) { return code >= kBoxedOffset; }
constexpr bool isFrozen(int code) { return code >= 0 && code % kBoxedOffset >= kFrozenOffset; }
// Frozen codes without their freeze offset; other codes (and kEmpty) as they are.
constexpr int thawedCode(int code) { return isFrozen(code) ? code - kFrozenOffset : code; }
// What a boxed tile becomes when its box is popped.
constexpr int unboxedCode(int code) { return isBoxed(code) ? code - kBoxedOffset : code; }
// Two tiles match when their codes are equal or one is the other in a box.
constexpr bool codesMatch(int a, int b) { return a == b || a - b == kBoxedOffset || b - a == kBoxedOffset; }

}  // namespace pobbly::game
