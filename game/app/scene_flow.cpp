/*
 * Carries out a scene change asked for by its trigger. changeScene finds the trigger's row in
 * kSceneFlow, builds the scene the row names through newSceneOf and hands it to the director,
 * wrapped in the row's transition. A row that names no following scene ends the director instead.
 * The row's from is not compared with the running scene, so the trigger alone decides what
 * happens.
 */
#include "game/app/scene_flow.h"

#include "engine/core/director.h"
#include "engine/core/transition.h"
#include "game/app/logo.h"
#include "game/play/new_game_view.h"
#include "game/menu/main_activity.h"

namespace pobbly {

const SceneFlowRow& sceneFlowRow(SceneChange trigger) {
  for (const SceneFlowRow& row : kSceneFlow)
    if (row.trigger == trigger) return row;
  return kSceneFlow[0];  // every trigger has its row; the table test walks them all
}

std::shared_ptr<Scene> newSceneOf(Director& director, SceneKind kind) {
  switch (kind) {
    case SceneKind::Splash:
      return Logo::scene(director);
    case SceneKind::MainMenu:
      return MainActivity::scene(director);
    case SceneKind::Game:
      return NewGameView::scene(director);
    case SceneKind::None:
      break;
  }
  return nullptr;
}

void changeScene(Director& director, SceneChange trigger) {
  const SceneFlowRow& row = sceneFlowRow(trigger);
  // Only MenuLeave has such a row; returning here keeps the null scene of newSceneOf from being
  // used below.
  if (row.to == SceneKind::None) {
    director.end();
    return;
  }
  auto next = newSceneOf(director, row.to);
  // The first main menu of a run posts what earlier runs could not deliver.
  if (trigger == SceneChange::SplashEnded)
    for (auto& child : next->children())
      if (auto* menu = dynamic_cast<MainActivity*>(child.get())) menu->postKeptProofs();
  switch (row.transition) {
    case TransitionKind::None:
      // Launch comes with no scene running yet, so there is nothing to replace.
      if (director.runningScene())
        director.replaceScene(std::move(next));
      else
        director.runWithScene(std::move(next));
      return;
    case TransitionKind::CrossFade:
      director.replaceScene(CrossFadeTransition::create(director, row.seconds, std::move(next)));
      return;
    case TransitionKind::SlideInRight:
      director.replaceScene(SlideInRightTransition::create(director, row.seconds, std::move(next)));
      return;
    case TransitionKind::TurnOffTiles:
      director.replaceScene(TurnOffTilesTransition::create(director, row.seconds, std::move(next)));
      return;
  }
}

}  // namespace pobbly
