// Every change of scene in the game, in one table: what triggers it, the scene it leaves and
// the one it brings, and the transition that shows it. A change always replaces the running
// scene (there is no scene stack); the old scene is destroyed when the transition ends. The
// scenes ask for a change through changeScene (game/scene_kit/scene_change.h), which carries
// the trigger's row out here, above them.
#pragma once

#include <memory>

#include "game/scene_kit/scene_change.h"

namespace pobbly {

class Director;
class Scene;

enum class SceneKind { None, Splash, MainMenu, Game };
enum class TransitionKind { None, CrossFade, SlideInRight, TurnOffTiles };

struct SceneFlowRow {
  SceneChange trigger;
  SceneKind from;
  SceneKind to;  // None: no scene follows
  TransitionKind transition;
  float seconds;
};

inline constexpr SceneFlowRow kSceneFlow[] = {
    {SceneChange::Launch, SceneKind::None, SceneKind::Splash, TransitionKind::None, 0},
    {SceneChange::SplashEnded, SceneKind::Splash, SceneKind::MainMenu, TransitionKind::CrossFade, 0.5f},
    {SceneChange::MenuNewGame, SceneKind::MainMenu, SceneKind::Game, TransitionKind::CrossFade, 0.5f},
    {SceneChange::MenuContinue, SceneKind::MainMenu, SceneKind::Game, TransitionKind::CrossFade, 0.5f},
    {SceneChange::MenuLeave, SceneKind::MainMenu, SceneKind::None, TransitionKind::None, 0},
    {SceneChange::GuidedBack, SceneKind::Game, SceneKind::MainMenu, TransitionKind::SlideInRight, 0.2f},
    {SceneChange::QuitPromptYes, SceneKind::Game, SceneKind::MainMenu, TransitionKind::SlideInRight, 0.2f},
    {SceneChange::PlayAgain, SceneKind::Game, SceneKind::Game, TransitionKind::TurnOffTiles, 0.5f},
    {SceneChange::ResultBackToMenu, SceneKind::Game, SceneKind::MainMenu, TransitionKind::TurnOffTiles, 0.5f},
};

const SceneFlowRow& sceneFlowRow(SceneChange trigger);
// A new scene holding one new layer of the kind (nothing for None).
std::shared_ptr<Scene> newSceneOf(Director& director, SceneKind kind);

}  // namespace pobbly
