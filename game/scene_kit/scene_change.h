// What a scene may ask for when it is done: the change of scene that follows, by its trigger.
// The scenes call changeScene and know no other scene; the table that says which scene each
// trigger brings, and through which transition, stands above them (game/app/scene_flow.h).
#pragma once

namespace pobbly {

class Director;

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

// Carries the trigger's row of the scene flow out: the launch runs its scene as the first one,
// the leave ends the application through the director, every other row replaces the running
// scene through its transition (taking effect at the start of the next frame). The caller
// stores what the next scene reads ("Enter" for a game scene) before it asks.
void changeScene(Director& director, SceneChange trigger);

}  // namespace pobbly
