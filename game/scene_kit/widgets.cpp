/*
 * Builds buttons and number labels for the caller to attach, and a shade that is attached to the
 * layer at once. Each builder returns null when its picture cannot be made, so callers must check.
 */
#include "game/scene_kit/widgets.h"

#include <string>

#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu_item.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/screen_places.h"

namespace pobbly {

std::shared_ptr<MenuItem> imageButton(Director& director, const char* normal, const char* pressed, Vec2 at,
                                      std::function<void()> onPress) {
  auto item =
      MenuItemImage::create(director, normal, pressed, [onPress = std::move(onPress)](MenuItem*) { onPress(); });
  if (item) item->setPosition(at);
  return item;
}

std::shared_ptr<Node> numberLabel(Director& director, int value, float scale) {
  std::shared_ptr<Node> label =
      LabelAtlas::create(director, std::to_string(value), "UI/small-yellow-font.png", 28, 49, '0');
  if (!label) return nullptr;
  // The centre anchor keeps a number centred on its position whatever its digit count, so 9
  // becoming 10 grows to both sides.
  label->setAnchorPoint({0.5f, 0.5f});
  label->setScale(scale);
  return label;
}

Sprite* addShade(BasicActivity& layer, int z, int tag) {
  Sprite* shade = layer.addSprite("UI/yingying.png", kScreenCentre, z);
  if (shade) shade->setTag(tag);
  return shade;
}

}  // namespace pobbly
