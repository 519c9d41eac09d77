// The first-play guide as one table: a row per step of the stored guide step ("jiaocheng"),
// saying which controls the step lets through, what it shows and which event moves it on.
// Handlers ask this table; nothing else compares guide steps.
#pragma once

#include <cstdint>

namespace pobbly::guide {

// The controls the guide gates, in both scenes.
enum class Control : uint8_t {
  BoardTouch,       // a touch on the board
  Bomb,             // the bomb button
  AirStrike,        // the air-strike button
  Ice,              // the ice button
  Back,             // the back button and the back key of the game
  GameShop,         // the game scene's shop button
  NewGame,          // the main menu's new-game button
  Settings,         // the main menu's settings button
  MenuShopAndRank,  // the main menu's shop and rank buttons
};

// What the player does that a step waits for.
enum class Event : uint8_t {
  None,
  NewGamePressed,
  GroupPopped,
  BombArmed,
  BombBlasted,
  AirStruck,
  IceUsed,
  BackPressed,
  SettingsOpened,
};

enum class Where : uint8_t { Anywhere, MainMenu, Game };

// One step (or a range of steps that behave alike).
struct Step {
  int32_t from, to;      // the stored values this row covers, inclusive
  Where where;           // the scene the step happens in
  uint16_t letsThrough;  // bits of Control the step lets act
  const char* hint;      // the hint picture of the step, or nullptr
  Event advancesOn;      // the step's own action: it moves the guide on and, for a prop, is free
  int32_t next;          // the step recorded when advancesOn happens
  bool boardAboveShade;  // the game screen dims everything but the board
  bool rowsRise;         // the row-rise timer starts with play
};

constexpr uint16_t bit(Control c) { return static_cast<uint16_t>(1u << static_cast<unsigned>(c)); }

// The guide is complete from this step on; a finished guide is stored as kComplete.
inline constexpr int32_t kCompleteFrom = 10;
inline constexpr int32_t kComplete = 20;
constexpr bool isComplete(int32_t step) { return step >= kCompleteFrom; }

// The row of a stored step; every value has one.
const Step& stepFor(int32_t step);
// Whether the step lets the control act at all.
bool letsThrough(int32_t step, Control control);
// Whether the event is the step's own action (a prop used as a guide step costs nothing).
bool isStepAction(int32_t step, Event event);

// The step the back button records from the guided game (any step 5 to 9): it goes straight
// back to the main menu, where the settings button is shown next.
inline constexpr int32_t kAfterGuidedGame = 7;

// The guided first game starts with more rows than an ordinary one.
constexpr int firstBoardRows(int32_t step) { return isComplete(step) ? 3 : 5; }

}  // namespace pobbly::guide
