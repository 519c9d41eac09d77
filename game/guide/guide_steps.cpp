/*
 * Finds the row of a stored guide step in one constant table and answers two questions from it:
 * whether a control may act, and whether an event is the one the step waits for. It keeps no state
 * and does not write the step; a handler stores the row's next value itself, as the main menu does
 * when new game is pressed.
 */
#include "game/guide/guide_steps.h"

#include <limits>

namespace pobbly::guide {

namespace {

using C = Control;
constexpr uint16_t kGameControls = bit(C::BoardTouch) | bit(C::Bomb) | bit(C::AirStrike) | bit(C::Ice) | bit(C::Back);
// Used only by the last row. No other row has the GameShop or MenuShopAndRank bit, so those stay
// shut until step 10.
constexpr uint16_t kEverything = 0xffff;
constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();

// The ranges must adjoin without a gap: an uncovered value would be treated as the first row.
constexpr Step kSteps[] = {
    {kLowest, 0, Where::MainMenu, bit(C::BoardTouch) | bit(C::Bomb) | bit(C::NewGame), "UI/dianjinewgame.png",
     Event::NewGamePressed, 1, false, true},
    {1, 1, Where::Game, bit(C::BoardTouch) | bit(C::NewGame), "UI/dianjixiaochu.png", Event::GroupPopped, 2, true,
     false},
    {2, 2, Where::Game, bit(C::Bomb) | bit(C::NewGame), "UI/dianjiBomb.png", Event::BombArmed, 3, false, true},
    {3, 3, Where::Game, bit(C::BoardTouch) | bit(C::Bomb) | bit(C::AirStrike) | bit(C::NewGame), "UI/Bombwenzi.png",
     Event::BombBlasted, 4, false, true},
    {4, 4, Where::Game, bit(C::Bomb) | bit(C::AirStrike) | bit(C::NewGame), "UI/Airwenzi.png", Event::AirStruck, 5,
     false, true},
    {5, 5, Where::Game, bit(C::Bomb) | bit(C::Ice) | bit(C::Back) | bit(C::NewGame), "UI/Icewenzi.png", Event::IceUsed,
     6, false, true},
    {6, 6, Where::Game, bit(C::Bomb) | bit(C::Back) | bit(C::NewGame) | bit(C::Settings), "UI/backwenzi.png",
     Event::BackPressed, kAfterGuidedGame, false, true},
    {7, 7, Where::MainMenu, kGameControls | bit(C::Settings), "UI/shezhiwenzi.png", Event::SettingsOpened, kComplete,
     false, true},
    // No step of the guide: a game continued between its steps plays as usual.
    {8, 9, Where::Anywhere, kGameControls | bit(C::NewGame) | bit(C::Settings), nullptr, Event::None, 8, false, true},
    {kCompleteFrom, kHighest, Where::Anywhere, kEverything, nullptr, Event::None, kComplete, false, true},
};

}  // namespace

const Step& stepFor(int32_t step) {
  for (const Step& s : kSteps)
    if (step >= s.from && step <= s.to) return s;
  return kSteps[0];  // not reached: the rows cover every value
}

bool letsThrough(int32_t step, Control control) { return (stepFor(step).letsThrough & bit(control)) != 0; }

// Rows from step 8 on have None as their event, so without the first test None would count as
// their action.
bool isStepAction(int32_t step, Event event) { return event != Event::None && stepFor(step).advancesOn == event; }

}  // namespace pobbly::guide
