/*
 * Builds the two-picture sound toggles and carries out their presses. The settings store is the
 * shared state: a press reads the stored switch, acts on the audio engine and writes the opposite
 * value back. The click is requested first, while the switch still holds its old value.
 */
#include "game/scene_kit/sound_switches.h"

#include <vector>

#include "engine/core/director.h"
#include "engine/services/audio.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/scene_kit/basic_activity.h"
#include "game/store/keys.h"

namespace pobbly {

std::shared_ptr<MenuItemToggle> makeSoundSwitch(Director& director, const char* onImage, const char* offImage,
                                                bool isOn, MenuCallback callback) {
  auto on = MenuItemImage::create(director, onImage, onImage, nullptr);
  auto off = MenuItemImage::create(director, offImage, offImage, nullptr);
  std::vector<std::shared_ptr<MenuItem>> items;
  // The stored state goes first because that is the picture the toggle starts on: isOn false gives
  // off, then on. A picture that failed to load is skipped, leaving a one-item toggle.
  for (auto& item : isOn ? std::vector{on, off} : std::vector{off, on})
    if (item) items.push_back(item);
  return MenuItemToggle::create(director, items, std::move(callback));
}

void pressMusicSwitch(BasicActivity& scene, const char* track) {
  Director& d = scene.director();
  scene.playSoundEffect("music/click.mp3");
  auto& settings = d.settings();
  if (settings.getBool(keys::kMusicisOpen, true)) {
    d.audio().pauseBackgroundMusic();
    settings.setBool(keys::kMusicisOpen, false);
    d.log().write("music is stop");
  } else {
    // Straight to the audio engine: the switch is still off at this moment.
    d.audio().playBackgroundMusic(track, true);
    settings.setBool(keys::kMusicisOpen, true);
    d.log().write("music is play");
  }
}

void pressEffectsSwitch(BasicActivity& scene) {
  Director& d = scene.director();
  scene.playSoundEffect("music/click.mp3");
  auto& settings = d.settings();
  // A missing key counts as on, so the first press pauses the effects and stores false.
  if (settings.getBool(keys::kSoundisOpen, true)) {
    d.audio().pauseAllEffects();
    settings.setBool(keys::kSoundisOpen, false);
    d.log().write("music is stop");
  } else {
    d.audio().resumeAllEffects();
    settings.setBool(keys::kSoundisOpen, true);
    d.log().write("music is play");
  }
}

}  // namespace pobbly
