// The places of the controls that two parts of the game lay or point at: the game screen's
// prop buttons and back button (laid by the screen, pointed at by the first-play guide) and
// the main menu's new-game button (laid by the menu, pointed at by the guide). Named here,
// below both, so that each reads the one place.
#pragma once

#include "engine/core/geometry.h"

namespace pobbly::game {

// The prop buttons' count labels, found again by their tags.
inline constexpr int kTagBombCount = 100009;
inline constexpr int kTagAirCount = 100010;
inline constexpr int kTagIceCount = 100011;

// The sheet the prop buttons and their highlights are cut from.
inline constexpr const char* kPropButtonSheet = "button/buttond.png";

// --- the three prop buttons in the control panel, in this order: bomb, air strike, ice ---
// Cells are 100 x 100 cells of the button sheet "button/buttond.png"; the button that replaces
// a prop once the allowance is spent shows the same cells of "button/noDo.png".
struct PropButtonPlace {
  Vec2 at;          // the button's centre
  Vec2 normalCell;  // shown first, then blinking between the two blink cells
  Vec2 blinkCells[2];
  Vec2 pressedCell;
  Vec2 timesSign, countAt;  // the "x" and the count beside the button
  int countTag;
};
inline constexpr int kBombButton = 0, kAirButton = 1, kIceButton = 2;
inline constexpr PropButtonPlace kPropButtonPlaces[] = {
    {{60, 110}, {0, 0}, {{0, 0}, {200, 0}}, {100, 0}, {110, 110}, {145, 110}, kTagBombCount},
    {{205, 110}, {0, 100}, {{200, 100}, {0, 100}}, {100, 100}, {255, 110}, {290, 110}, kTagAirCount},
    {{345, 110}, {0, 200}, {{0, 200}, {200, 200}}, {100, 200}, {395, 110}, {430, 110}, kTagIceCount},
};
// The armed bomb's highlight over the bomb button blinks between these cells.
inline constexpr Vec2 kArmedBombCells[2] = {{100, 0}, {300, 0}};

// The back button at the top left, which opens the quit prompt.
inline constexpr Vec2 kBackButtonAt{55, 755};

}  // namespace pobbly::game

namespace pobbly::menu {

inline constexpr Vec2 kNewGameAt{245, 350};

}  // namespace pobbly::menu
