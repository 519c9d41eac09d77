// The air strike: one press removes the eight highest tiles at once, without a target touch.
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rules/pop.h"
#include "game/rules/scoring.h"
#include "game/guide/guide_visuals.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

void NewGameView::AirBombCall() {
  auto& settings = director_.settings();
  if (!isOpenFor(guide::Control::AirStrike)) return;
  // The guide's own strike is free.
  bool free = guide::isStepAction(guideStep(), guide::Event::AirStruck);
  if (bombArmed == 1) disarmBomb();
  int32_t strikes = settings.getInt(keys::kAirCount, keys::kPropCountDefault);
  if (strikes <= 0 && !free) {
    openShopForMoreProps();
    return;
  }
  // The strike takes tiles and clears the marks: a touch held on the board is given up first,
  // or its release would pop nothing and reset the falling count under the strike's own falls.
  abandonTouch();
  playSoundEffect("music/air.mp3");
  if (!free) {
    spendPropUse();
    --strikes;
  }
  settings.setInt(keys::kAirCount, strikes);
  settings.flush();
  refreshNumber(controlPanel(), kTagAirCount, strikes, kAirCountAt, kCountLabelScale, kZAirCount);
  ResetIsSelect();

  // A tile still hopping from a pop just before would lose its landing with its sprite.
  landFallingTiles();
  std::vector<int> targets = airStrikeTargets(codes());
  int n = 0;
  for (int i : targets) {
    marks[i] = 1;
    ++n;
    Vec2 p = grid[i]->position();
    // 100, 300, 500, ...: one step below a group pop's numbers, and each flies 0.15 s longer.
    ScoreUp(strikeNumber(n), static_cast<int>(p.x), static_cast<int>(p.y), n);
  }
  // The threshold is tested by the next scored pop, not here.
  superProgress = saturatingAdd(superProgress, n);
  removeMarkedTiles();
  while (FallEliminate1()) {
  }
  ResetIsSelect();
  // Points still being credited are kept, as for a pop. No praise, coins or pop sound.
  pendingScore = saturatingAdd(pendingScore, popPoints(n, gameState == Super));
  schedule("UpdateScore", 0, [this] { UpdateScore(); });
  guide::advance(director_, *this, guide::Event::AirStruck, guide::Where::Game);
}

}  // namespace pobbly
