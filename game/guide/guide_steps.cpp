#include "game/guide/guide_steps.h"

#include <limits>

#include "game/scene_kit/control_places.h"
#include "game/scene_kit/screen_places.h"

namespace pobbly::guide {

namespace {

using C = Control;
using V = Visual;
constexpr uint16_t kGameControls = bit(C::BoardTouch) | bit(C::Bomb) | bit(C::AirStrike) | bit(C::Ice) | bit(C::Back);
// Used only by the last row. No other row has the GameShop or MenuShopAndRank bit, so those stay
// shut until step 10.
constexpr uint16_t kEverything = 0xffff;
constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();

// The dark overlay that dims the screen under a step's pictures.
constexpr const char* kOverlay = "UI/yingying1.png";
constexpr Vec2 kOverlayAt = kScreenCentre;
// A prop button's blinking highlight: the button's own cells of its sheet, at its place.
constexpr Visual propButtonBlink(int button, int tag) {
  const game::PropButtonPlace& b = game::kPropButtonPlaces[button];
  return {V::Blink, game::kPropButtonSheet, b.at, kZHint, tag, kUntagged, 1, {b.normalCell, b.blinkCells[0], b.blinkCells[1]}};
}
// The armed bomb's highlight, as the control panel shows it, above the overlay.
constexpr Visual armedBombBlink(int tag) {
  const game::PropButtonPlace& b = game::kPropButtonPlaces[game::kBombButton];
  return {V::Blink,   game::kPropButtonSheet, b.at, kZHint, tag, kUntagged, 0.9f,
          {game::kArmedBombCells[0], game::kArmedBombCells[0], game::kArmedBombCells[1]}};
}

// --- what each step shows ---
constexpr Visual kNewGameShows[] = {
    {V::Picture, kOverlay, kOverlayAt, kZOverlay},
    {V::Picture, "UI/dianjinewgame.png", {70, 427}, kZOnOverlay},
    {V::Picture, "button/new-btn.png", menu::kNewGameAt, kZOnOverlay},
    {V::Pointer, "rightdown", {120, 420}, kZOnOverlay},
};
// The game screen's dark overlay of this step is laid with the board (boardAboveShade).
constexpr Visual kFirstPopShows[] = {
    {V::Picture, "UI/dianjixiaochu.png", {380, 650}, kZHint, kTagFirstHint},
    {V::Pointer, "leftdown", {-60, 50}, 0, kUntagged, kTagFirstHint},
};
constexpr Visual kBombButtonShows[] = {
    propButtonBlink(game::kBombButton, kTagBombBlink),
    {V::Pointer, "down", {100, 180}, kZHint, kTagPointer},
    {V::Picture, "UI/dianjiBomb.png", {150, 250}, kZHint, kTagBombHint},
};
// The same highlight as the armed bomb's in the control panel, but above the overlay.
constexpr Visual kAimShows[] = {
    armedBombBlink(kTagArmedBlink),
    {V::Picture, "UI/Bombwenzi.png", {240, 650}, kZHint, kTagAimHint},
};
constexpr Visual kAirShows[] = {
    {V::Picture, "UI/Airwenzi.png", {240, 250}, kZHint, kTagAirHint},
    propButtonBlink(game::kAirButton, kTagAirBlink),
};
constexpr Visual kIceShows[] = {
    propButtonBlink(game::kIceButton, kTagIceBlink),
    {V::Picture, "UI/Icewenzi.png", {280, 450}, kZHint, kTagIceHint},
};
constexpr Visual kBackShows[] = {
    {V::Picture, "button/back.png", game::kBackButtonAt, kZHint},
    {V::Picture, "UI/backwenzi.png", {240, 600}, kZHint},
    {V::Pointer, "leftup", {100, 680}, kZHint},
    // What the prop allowance is.
    {V::Picture, "UI/daojvcishu.png", {240, 450}, kZHint},
};
constexpr Visual kSettingsShows[] = {
    {V::Picture, kOverlay, kOverlayAt, kZOverlay, kTagAirBlink},
    {V::Picture, "UI/shezhiwenzi.png", {220, 250}, kZOverlay, kTagBombHint},
    {V::Pointer, "rightdown", {320, 150}, kZOnOverlay, kTagPointer},
    {V::Picture, "button/shezhi1.png", {422, 61}, kZOnOverlay, kTagAimHint},
};

// --- what each step's events clear ---
constexpr int kFirstPopClears[] = {kTagFirstHint};
constexpr int kBombButtonClears[] = {kTagBombBlink, kTagBombHint};
constexpr int kAimClears[] = {kTagArmedBlink, kTagAimHint};
constexpr int kAirClears[] = {kTagAirHint, kTagAirBlink};
constexpr int kIceClears[] = {kTagIceHint, kTagPointer, kTagIceBlink};
constexpr int kSettingsClears[] = {kTagAirBlink, kTagBombHint, kTagAimHint, kTagPointer};

// --- where a guided game left otherwise than by its back button starts again ---
// The menu points at new game again; a game (played again after a game over) is the guided
// first game from its first hint.
constexpr int32_t kNewGameStep = 0;
constexpr int32_t kGuidedGameStart = 1;

// --- how each step moves on ---
// The back button of the guided game (steps 5 to 9) goes straight back to the menu; opening
// the settings panel completes the guide from step 6 on; the ice of a game continued at steps
// 7 to 9 goes back to the back-button step, paid for.
constexpr Advance kBack{Event::BackPressed, kAfterGuidedGame, false, true, {}};
// Completing the guide is flushed at once like every other step, so a crash cannot bring it back.
constexpr Advance kSettings{Event::SettingsOpened, kComplete, false, true, kSettingsClears};
constexpr Advance kPaidIce{Event::IceUsed, 6, false, true, {}};

constexpr Advance kNewGameAdvances[] = {{Event::NewGamePressed, kGuidedGameStart, false, true, {}}};
constexpr Advance kFirstPopAdvances[] = {{Event::GroupPopped, 2, false, true, kFirstPopClears}};
constexpr Advance kBombButtonAdvances[] = {{Event::BombArmed, 3, true, true, kBombButtonClears}};
constexpr Advance kAimAdvances[] = {{Event::BombBlasted, 4, true, true, kAimClears}};
constexpr Advance kAirAdvances[] = {{Event::AirStruck, 5, true, true, kAirClears}};
constexpr Advance kIceAdvances[] = {{Event::IceUsed, 6, true, true, kIceClears}, kBack};
constexpr Advance kBackAdvances[] = {kBack, kSettings};
constexpr Advance kSettingsAdvances[] = {kSettings, kBack, kPaidIce};
constexpr Advance kBetweenAdvances[] = {kBack, kSettings, kPaidIce};
constexpr Advance kCompleteAdvances[] = {kSettings};

constexpr Step kSteps[] = {
    {.from = kLowest,
     .to = 0,
     .where = Where::MainMenu,
     .letsThrough = bit(C::BoardTouch) | bit(C::Bomb) | bit(C::NewGame),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kNewGameShows,
     .shownWhenBuilt = true,
     .pointerTo = {},
     .advances = kNewGameAdvances},
    {.from = 1,
     .to = 1,
     .where = Where::Game,
     .letsThrough = bit(C::BoardTouch) | bit(C::NewGame),
     .boardAboveShade = true,
     .rowsRise = false,
     .shows = kFirstPopShows,
     .shownWhenBuilt = true,
     .pointerTo = {},
     .advances = kFirstPopAdvances,
     .menuBuiltRestartsAt = kNewGameStep},
    {.from = 2,
     .to = 2,
     .where = Where::Game,
     .letsThrough = bit(C::Bomb) | bit(C::NewGame),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kBombButtonShows,
     .shownWhenBuilt = false,
     .pointerTo = {},
     .advances = kBombButtonAdvances,
     .menuBuiltRestartsAt = kNewGameStep,
     .gameBuiltRestartsAt = kGuidedGameStart},
    {.from = 3,
     .to = 3,
     .where = Where::Game,
     .letsThrough = bit(C::BoardTouch) | bit(C::Bomb) | bit(C::AirStrike) | bit(C::NewGame),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kAimShows,
     .shownWhenBuilt = false,
     .pointerTo = Vec2{240, 600},
     .advances = kAimAdvances,
     .menuBuiltRestartsAt = kNewGameStep,
     .gameBuiltRestartsAt = kGuidedGameStart},
    {.from = 4,
     .to = 4,
     .where = Where::Game,
     .letsThrough = bit(C::Bomb) | bit(C::AirStrike) | bit(C::NewGame),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kAirShows,
     .shownWhenBuilt = false,
     .pointerTo = Vec2{240, 180},
     .advances = kAirAdvances,
     .menuBuiltRestartsAt = kNewGameStep,
     .gameBuiltRestartsAt = kGuidedGameStart},
    {.from = 5,
     .to = 5,
     .where = Where::Game,
     .letsThrough = bit(C::Bomb) | bit(C::Ice) | bit(C::Back) | bit(C::NewGame),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kIceShows,
     .shownWhenBuilt = false,
     .pointerTo = Vec2{380, 180},
     .advances = kIceAdvances,
     .menuBuiltRestartsAt = kNewGameStep,
     .gameBuiltRestartsAt = kGuidedGameStart},
    {.from = 6,
     .to = 6,
     .where = Where::Game,
     .letsThrough = bit(C::Bomb) | bit(C::Back) | bit(C::NewGame) | bit(C::Settings),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kBackShows,
     .shownWhenBuilt = false,
     .pointerTo = {},
     .advances = kBackAdvances,
     .menuBuiltRestartsAt = kNewGameStep,
     .gameBuiltRestartsAt = kGuidedGameStart},
    {.from = 7,
     .to = 7,
     .where = Where::MainMenu,
     .letsThrough = kGameControls | bit(C::Settings),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = kSettingsShows,
     .shownWhenBuilt = true,
     .pointerTo = {},
     .advances = kSettingsAdvances},
    // No step of the guide: a game continued between its steps plays as usual.
    {.from = 8,
     .to = 9,
     .where = Where::Anywhere,
     .letsThrough = kGameControls | bit(C::NewGame) | bit(C::Settings),
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = {},
     .shownWhenBuilt = false,
     .pointerTo = {},
     .advances = kBetweenAdvances},
    {.from = kCompleteFrom,
     .to = kHighest,
     .where = Where::Anywhere,
     .letsThrough = kEverything,
     .boardAboveShade = false,
     .rowsRise = true,
     .shows = {},
     .shownWhenBuilt = false,
     .pointerTo = {},
     .advances = kCompleteAdvances},
};

}  // namespace

const Step& stepFor(int32_t step) {
  for (const Step& s : kSteps)
    if (step >= s.from && step <= s.to) return s;
  return kSteps[0];  // not reached: the rows cover every value
}

bool letsThrough(int32_t step, Control control) { return (stepFor(step).letsThrough & bit(control)) != 0; }

const Advance* advanceOn(int32_t step, Event event) {
  for (const Advance& a : stepFor(step).advances)
    if (a.on == event) return &a;
  return nullptr;
}

bool isStepAction(int32_t step, Event event) {
  const Advance* a = advanceOn(step, event);
  return a && a->free;
}

int32_t stepOnBuild(int32_t step, Where here) {
  const Step& s = stepFor(step);
  if (here == Where::MainMenu) return s.menuBuiltRestartsAt.value_or(step);
  if (here == Where::Game) return s.gameBuiltRestartsAt.value_or(step);
  return step;
}

Event awaitedIn(int32_t step, Where where) {
  for (const Advance& a : stepFor(step).advances)
    if (sceneOf(a.on) == where) return a.on;
  return Event::None;
}

}  // namespace pobbly::guide
