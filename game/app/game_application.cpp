#include "game/app/game_application.h"

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/audio.h"
#include "engine/services/settings_store.h"
#include "game/board/new_game_view.h"
#include "game/store/keys.h"

namespace pobbly {

bool GameApplication::applicationDidFinishLaunching() {
  director_.attachView();
  director_.setDisplayStats(false);
  director_.setAnimationInterval(1.0 / 60.0);
  // Until the splash and the main menu exist, the application opens on a new game.
  director_.settings().setInt(keys::kEnter, keys::kEnterNewGame);
  director_.settings().flush();
  auto first = NewGameView::scene(director_);
  director_.view().setDesignResolution({480, 854}, ResolutionPolicy::ExactFit);
  director_.runWithScene(first);
  return true;
}

void GameApplication::applicationDidEnterBackground() {
  director_.pause();
  director_.audio().pauseBackgroundMusic();
}

void GameApplication::applicationWillEnterForeground() {
  director_.resume();
  auto& settings = director_.settings();
  auto& audio = director_.audio();
  if (settings.getBool(keys::kSoundisOpen, true))
    audio.resumeAllEffects();
  else
    audio.stopAllEffects();
  if (settings.getBool(keys::kMusicisOpen, true))
    audio.resumeBackgroundMusic();
  else
    audio.stopBackgroundMusic();
}

}  // namespace pobbly
