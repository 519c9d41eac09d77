// The music and sound-effect switches, the same in the main menu's settings panel and on the
// game screen. Their state lives in "MusicisOpen" and "SoundisOpen", so a change in one scene
// shows in the other and after a restart. The switches never flush: the values reach storage
// with the next flush made anywhere in the game.
#pragma once

#include <memory>

#include "engine/ui/menu_item.h"

namespace pobbly {

class BasicActivity;
class Director;

// A toggle of the on and off pictures (each used for both states) that shows the stored state
// first; null when neither picture loads.
std::shared_ptr<MenuItemToggle> makeSoundSwitch(Director& director, const char* onImage, const char* offImage,
                                                bool isOn, MenuCallback callback);

// The music switch was touched: the click, then either the music pauses and the key goes
// off, or the scene's track starts again from its beginning, looping, and the key goes on.
void pressMusicSwitch(BasicActivity& scene, const char* track);
// The sound switch was touched: the click, then either every playing effect pauses and the
// key goes off, or the paused effects resume and the key goes on.
void pressEffectsSwitch(BasicActivity& scene);

}  // namespace pobbly
