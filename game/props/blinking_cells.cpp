/*
 * Builds a sprite that shows one cell of a button sheet and then alternates between two given
 * cells, half a second each, for as long as its action runs.
 */
#include "game/props/blinking_cells.h"

#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"

namespace pobbly {

std::shared_ptr<Sprite> blinkingCells(Director& director, const char* sheet, Vec2 initial, Vec2 first,
                                      Vec2 second) {
  auto sprite = Sprite::createWithRect(director, sheet, buttonCell(initial));
  auto texture = director.textures().get(sheet);
  // Without the texture there is nothing to build frames from, so the caller gets a still sprite,
  // or null when the sprite itself failed.
  if (!sprite || !texture) return sprite;
  Animation blink;
  blink.delayPerFrame = 0.5f;
  for (Vec2 c : {first, second}) {
    auto f = std::make_shared<SpriteFrame>();
    f->texture = texture;
    f->rect = buttonCell(c);
    f->name = std::string(sheet) + "#" + std::to_string(int(c.x)) + "," + std::to_string(int(c.y));
    blink.frames.push_back(f);
  }
  sprite->runAction(RepeatForever::create(Animate::create(blink)));
  return sprite;
}

}  // namespace pobbly
