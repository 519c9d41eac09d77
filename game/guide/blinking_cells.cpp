/*
 * Builds a sprite from one cell of a sheet and starts an endless animation on it that swaps two
 * other cells.
 */
#include "game/guide/blinking_cells.h"

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"

namespace pobbly {

std::shared_ptr<Sprite> blinkingCells(Director& director, const char* sheet, Vec2 initial, Vec2 first,
                                      Vec2 second) {
  auto sprite = Sprite::createWithRect(director, sheet, buttonCell(initial));
  // A null sprite goes back to the caller, who has to check for it.
  if (!sprite) return sprite;
  Animation blink = Animation::fromRects(director, sheet, {buttonCell(first), buttonCell(second)}, 0.5f);
  sprite->runAction(RepeatForever::create(Animate::create(blink)));
  return sprite;
}

}  // namespace pobbly
