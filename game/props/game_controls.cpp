// The switches of the game screen, and the shop's two operations, which arrive with the shop;
// until then a press of the shop button is logged and changes nothing.
#include "engine/core/director.h"
#include "engine/services/log.h"
#include "game/board/new_game_view.h"
#include "game/menu/sound_switches.h"

namespace pobbly {

void NewGameView::MusicCallback() { pressMusicSwitch(*this, "music/musicbg.mp3"); }
void NewGameView::EffectsCallback() { pressEffectsSwitch(*this); }

void NewGameView::ShangChengCallback() { director_.log().write("shop button: the shop is not built yet"); }
void NewGameView::GuanBiSHangChengCallcback() { director_.log().write("shop close: the shop is not built yet"); }

}  // namespace pobbly
