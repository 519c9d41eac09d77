// Every change of scene in the game, in one table: what triggers it, the scene it leaves and
// the one it brings, and the transition that shows it. A change always replaces the running
// scene (there is no scene stack); the old scene is destroyed when the transition ends. The
// caller stores what the next scene reads ("Enter" for a game scene) before it asks.
#pragma once

#include <memory>

namespace pobbly {

class Director;
class Scene;

enum class SceneChange {
  Launch,            // the application has finished launching
  SplashEnded,       // 2 s after the splash is shown
  MenuNewGame,       // new game without a saved game, or the overwrite prompt's yes button
  MenuContinue,      // continue, or the overwrite prompt's no button
  MenuLeave,         // the exit box's leave button: the application ends
  GuidedBack,        // the back button or key during the guided first game
  QuitPromptYes,     // the quit prompt's yes button
  PlayAgain,         // the result panel's play-again button
  ResultBackToMenu,  // the result panel's back-to-menu button
};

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
// Carries the row out: the launch runs its scene as the first one, the leave ends the
// application through the director, every other row replaces the running scene through its
// transition (taking effect at the start of the next frame).
void changeScene(Director& director, SceneChange trigger);

}  // namespace pobbly
