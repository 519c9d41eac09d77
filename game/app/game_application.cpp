#include "game/app/game_application.h"

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/audio.h"
#include "engine/services/settings_store.h"
#include "game/app/logo.h"
#include "game/app/save_on_close.h"
#include "game/app/scene_flow.h"
#include "game/scene_kit/screen_places.h"
#include "game/store/keys.h"

namespace pobbly {

namespace {
constexpr Color4 kBackdropColour{46, 50, 117, 255};
}  // namespace

void GameApplication::setUpView() {
  director_.attachView();
  director_.setDisplayStats(false);
  director_.setAnimationInterval(1.0 / 60.0);
  director_.view().setDesignResolution(kDesignSize, ResolutionPolicy::ExactFit);
  // Where a window keeps the proportion, its bars take the colour of the middle of the game's
  // backdrop picture (UI/gamebroad.png), so the picture seems to go on into them.
  director_.view().setBackdrop(kBackdropColour);
}

bool GameApplication::applicationDidFinishLaunching() {
  setUpView();
  director_.runWithScene(newSceneOf(director_, sceneFlowRow(SceneChange::Launch).to));
  return true;
}

std::vector<std::string> GameApplication::firstScreenPictures() const { return {Logo::kPicture}; }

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

void GameApplication::applicationWillTerminate() { saveGameInPlay(director_); }

}  // namespace pobbly
