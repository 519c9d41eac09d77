#include "game/app/logo.h"

#include "engine/core/action.h"
#include "engine/render/sprite.h"
#include "game/scene_kit/scene_change.h"
#include "game/scene_kit/screen_places.h"

namespace pobbly {

bool Logo::init() {
  if (!BasicActivity::init()) return false;
  addActivity();
  return true;
}

void Logo::addActivity() {
  Sprite* logo = addSprite(kPicture, kScreenCentre, 1);
  // A scale to the scale it already has: the picture stands still for the two seconds. Without
  // the picture the layer keeps the time itself, so the splash never hangs.
  Node* timer = logo ? static_cast<Node*>(logo) : this;
  timer->runAction(Sequence::create(
      {ScaleTo::create(kShownSeconds, 1.0f), CallFunc::create([this] { FinishCallback(); }, "FinishCallback")}));
}

void Logo::FinishCallback() { changeScene(director_, SceneChange::SplashEnded); }

}  // namespace pobbly
