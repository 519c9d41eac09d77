// Small builders the game's screens share: an image button that runs a callback, and the shade
// that dims the screen under a panel.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/geometry.h"

namespace pobbly {

class BasicActivity;
class Director;
class MenuItem;
class Node;
class Sprite;

// A button of two pictures (normal, pressed) at a place that runs onPress; nothing when a
// picture is missing.
std::shared_ptr<MenuItem> imageButton(Director& director, const char* normal, const char* pressed, Vec2 at,
                                      std::function<void()> onPress);
// The same button running a member function of an object.
template <class T>
std::shared_ptr<MenuItem> imageButton(Director& director, const char* normal, const char* pressed, Vec2 at, T* self,
                                      void (T::*op)()) {
  return imageButton(director, normal, pressed, at, [self, op] { (self->*op)(); });
}

// A number in the game's yellow digit strip, centred on its position, at the scale.
std::shared_ptr<Node> numberLabel(Director& director, int value, float scale);

// The screen's shade "UI/yingying.png" over the whole screen, at z with the tag.
Sprite* addShade(BasicActivity& layer, int z, int tag);

}  // namespace pobbly
