// The switches of the game screen, and the shop's two operations, which arrive with the shop;
// until then a press of the shop button is logged and changes nothing.
#include "engine/core/director.h"
#include "engine/services/audio.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/board/new_game_view.h"
#include "game/store/keys.h"

namespace pobbly {

void NewGameView::MusicCallback() {
  playSoundEffect("music/click.mp3");
  auto& settings = director_.settings();
  if (settings.getBool(keys::kMusicisOpen, true)) {
    director_.audio().pauseBackgroundMusic();
    settings.setBool(keys::kMusicisOpen, false);
    director_.log().write("music is stop");
  } else {
    // Straight to the audio engine: the switch is still off at this moment.
    director_.audio().playBackgroundMusic("music/musicbg.mp3", true);
    settings.setBool(keys::kMusicisOpen, true);
    director_.log().write("music is play");
  }
}

void NewGameView::EffectsCallback() {
  playSoundEffect("music/click.mp3");
  auto& settings = director_.settings();
  if (settings.getBool(keys::kSoundisOpen, true)) {
    director_.audio().pauseAllEffects();
    settings.setBool(keys::kSoundisOpen, false);
    director_.log().write("music is stop");
  } else {
    director_.audio().resumeAllEffects();
    settings.setBool(keys::kSoundisOpen, true);
    director_.log().write("music is play");
  }
}

void NewGameView::ShangChengCallback() { director_.log().write("shop button: the shop is not built yet"); }
void NewGameView::GuanBiSHangChengCallcback() { director_.log().write("shop close: the shop is not built yet"); }

}  // namespace pobbly
