// What differs between the shops of the two scenes: the panel's tag, whether it sells the
// chest, and the places of its buttons and status pictures. Each scene names its own layout
// with its constants and hands it to its PropShop.
#pragma once

#include "engine/core/geometry.h"

namespace pobbly {

struct ShopLayout {
  int panelTag;
  bool sellsChest;  // first button: the chest, or an inert picture in its place
  Vec2 firstButtonAt;
  Vec2 buyButtonsAt[3];  // ice, bomb, air strike (the order of Prop)
  Vec2 statusAt;         // the status picture at the opening
  Vec2 doubleStatusAt;   // ... of status 5 (coins doubled) at the opening
};

}  // namespace pobbly
