// Prop counts on the game screen and the per-game allowance of paid prop uses.
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rules/scoring.h"
#include "game/guide/blinking_cells.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

namespace {
// Ties a prop's stored count to its label: the settings key, the tag on the control panel and the
// label's place.
struct CountLabel {
  const char* key;
  int tag;
  Vec2 at;
};
// In the order the refresh goes: ice, bomb, air strike.
constexpr CountLabel kCountLabels[] = {
    {keys::kFreezeCount, kTagIceCount, kIceCountAt},
    {keys::kBombCount, kTagBombCount, kBombCountAt},
    {keys::kAirCount, kTagAirCount, kAirCountAt},
};

}  // namespace

// Lowers the allowance shared by the paid prop uses, not the prop's own count, which the caller
// stores itself as AirBombCall does. The notice or lock-out follows from the scheduled
// UPdaoJVshiyong.
void NewGameView::spendPropUse() {
  auto& settings = director_.settings();
  settings.setInt(keys::kDaojv, saturatingAdd(settings.getInt(keys::kDaojv, keys::kDaojvDefault), -1));
  settings.flush();
  schedule("UPdaoJVshiyong", 0, [this] { UPdaoJVshiyong(); });
}

void NewGameView::openShopForMoreProps() {
  GuanBiSHangChengCallcback();
  ShangChengCallback();
}

// Unschedules itself first, so a scheduled refresh runs once. The counts are read afresh from the
// store.
void NewGameView::UpDaoJvCount() {
  unschedule("UpDaoJvCount");
  for (const CountLabel& l : kCountLabels)
    refreshNumber(controlPanel(), l.tag, director_.settings().getInt(l.key, keys::kPropCountDefault), l.at,
                  kCountLabelScale, 0);
}

// Acts on the allowance left after a spend: from 2 to 1 brings the last-use notice, from 1 to 0
// replaces the prop buttons, and above 1 nothing shows.
void NewGameView::UPdaoJVshiyong() {
  int32_t allowance = director_.settings().getInt(keys::kDaojv, keys::kDaojvDefault);
  if (allowance == 1) {
    if (Sprite* notice = addSprite("UI/1ci.png", kLastPropUseAt, kZTop)) SuperTuUp(notice);
  } else if (allowance < 1) {
    if (Node* panel = controlPanel()) {
      // Taking the whole menu away is what stops further presses; the cells added below are mere
      // pictures in the buttons' places.
      panel->removeChildByTag(kTagPropMenu, true);
      for (const PropButtonPlace& p : kPropButtonPlaces) {
        if (auto s = blinkingCells(director_, "button/noDo.png", p.normalCell, p.normalCell, p.pressedCell)) {
          s->setPosition(p.at);
          panel->addChild(s);
        }
      }
    }
  }
  // Ends the schedule set by spendPropUse. Left running at an allowance of 1, it would add another
  // notice on each pass.
  unschedule("UPdaoJVshiyong");
}

}  // namespace pobbly
