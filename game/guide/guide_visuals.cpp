/*
 * Turns the rows of the guide's table into sprites on a scene's layer and moves the stored step
 * along. The step in the settings store is the shared state, read afresh on each call. While a
 * scene is built, startScene has to come before showOnBuild, because it may replace the step that
 * showOnBuild reads; later, events go through advance.
 */
#include "game/guide/guide_visuals.h"

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/guide/blinking_cells.h"
#include "game/guide/guide_pointer.h"
#include "game/store/keys.h"

namespace pobbly::guide {

namespace {

std::shared_ptr<Sprite> make(Director& director, const Visual& v) {
  switch (v.look) {
    case Visual::Pointer:
      return makeGuidePointer(director, v.image);
    case Visual::Blink:
      return blinkingCells(director, v.image, v.cells[0], v.cells[1], v.cells[2]);
    case Visual::Picture:
      break;
  }
  return Sprite::create(director, v.image);
}

}  // namespace

void show(Director& director, Node& layer, std::span<const Visual> visuals) {
  for (const Visual& v : visuals) {
    // Looked up when the child is made, and only among the layer's own children, so a row must
    // list a parent before the visuals that hang on it.
    Node* parent = v.parentTag == kUntagged ? &layer : layer.getChildByTag(v.parentTag);
    if (!parent) continue;
    auto sprite = make(director, v);
    if (!sprite) continue;
    sprite->setPosition(v.at);
    sprite->setScale(v.scale);
    parent->addChild(sprite, v.z, v.tag);
  }
}

void startScene(Director& director, Where here) {
  SettingsStore& settings = director.settings();
  const int32_t step = settings.getInt(keys::kJiaocheng, 0);
  const int32_t works = stepOnBuild(step, here);
  if (works == step) return;
  settings.setInt(keys::kJiaocheng, works);
  settings.flush();
}

void showOnBuild(Director& director, Node& layer, Where here) {
  const Step& step = stepFor(director.settings().getInt(keys::kJiaocheng, 0));
  if (step.where == here && step.shownWhenBuilt) show(director, layer, step.shows);
}

bool advance(Director& director, Node& layer, Event event, Where here) {
  SettingsStore& settings = director.settings();
  const Advance* a = advanceOn(settings.getInt(keys::kJiaocheng, 0), event);
  if (!a) return false;
  settings.setInt(keys::kJiaocheng, a->next);
  if (a->flush) settings.flush();
  // Clearing comes before showing: a new visual may reuse a cleared tag, and the later removal
  // would take it instead.
  for (int tag : a->clears) layer.removeChildByTag(tag, true);
  const Step& next = stepFor(a->next);
  // A step of the other scene is only recorded here; showOnBuild can show it when that scene is
  // built.
  if (next.where == here) {
    // A scene made in the middle of the guide has no pointer yet: nothing moves.
    if (Node* pointer = next.pointerTo ? layer.getChildByTag(kTagPointer) : nullptr)
      pointer->setPosition(*next.pointerTo);
    show(director, layer, next.shows);
  }
  return true;
}

}  // namespace pobbly::guide
