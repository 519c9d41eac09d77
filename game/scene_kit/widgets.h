// Small builders the game's screens share: an image button that runs a callback, number labels
// and their replacement, and the shade that dims the screen under a panel.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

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

// A changed number is shown by a new label in place of the old: the parent's child with the tag
// is replaced by make()'s label at the place and z, with the same tag. A missing label is not
// recreated (and nothing is made).
template <class MakeLabel>
void replaceLabel(Node* parent, int tag, Vec2 at, int z, MakeLabel make) {
  Node* old = parent ? parent->getChildByTag(tag) : nullptr;
  if (!old) return;
  parent->removeChild(old, true);
  if (std::shared_ptr<Node> label = make()) {
    label->setPosition(at);
    parent->addChild(std::move(label), z, tag);
  }
}

// The screen's shade "UI/yingying.png" over the whole screen, at z with the tag.
Sprite* addShade(BasicActivity& layer, int z, int tag);

}  // namespace pobbly
