// The first-play guide as one table: a row per step of the stored guide step ("jiaocheng"),
// saying which controls the step lets through, what it shows and which events move it on.
// Handlers ask this table; nothing else compares guide steps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/geometry.h"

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

// The tags of the guide's nodes that are found again. Each scene has its own layer, so the
// menu reuses some numbers for its own pictures.
inline constexpr int kTagFirstHint = 107;      // game: the hint to pop a group
inline constexpr int kTagBombBlink = 108;      // game: the blinking bomb button
inline constexpr int kTagBombHint = 109;       // game: the hint to press the bomb; menu: the settings hint
inline constexpr int kTagPointer = 110;        // both: the pointer that moves along the steps
inline constexpr int kTagAimHint = 111;        // game: the hint to touch a tile; menu: the settings picture
inline constexpr int kTagAirBlink = 112;       // game: the blinking air strike; menu: the dark overlay
inline constexpr int kTagAirHint = 113;        // game: the hint to press the air strike
inline constexpr int kTagIceHint = 114;        // game: the hint to press the ice
inline constexpr int kTagIceBlink = 115;       // game: the blinking ice button
inline constexpr int kTagArmedBlink = 100008;  // game: the armed bomb's highlight on the layer
inline constexpr int kUntagged = -1;

// One picture of a step, added to the scene's layer (or to another guide node) above the
// dark overlay. Plain sprites: they take no touches, so the controls under them still work.
// The guide's layers over a scene: its dark overlay, what stands on the overlay (the board of the
// guided game, the menu's lit buttons), and the game screen's hints above both.
inline constexpr int kZOverlay = 10000;
inline constexpr int kZOnOverlay = 10001;
inline constexpr int kZHint = 10002;

struct Visual {
  enum Look : uint8_t {
    Picture,  // image: the picture
    Pointer,  // image: the pointer's frame set ("rightdown", "leftdown", "down", "leftup")
    Blink,    // image: the button sheet; cells: the first cell, then the two it alternates
  };
  Look look;
  const char* image;
  Vec2 at;
  int z;
  int tag = kUntagged;
  int parentTag = kUntagged;  // a child of the guide node with this tag, in its coordinates
  float scale = 1;
  Vec2 cells[3] = {};
};

// How an event moves the guide on from a step.
struct Advance {
  Event on;
  int32_t next;                 // the step recorded
  bool free;                    // a prop used as this step costs nothing
  bool flush;                   // the store is flushed at once
  std::span<const int> clears;  // the tags of the visuals that go
};

// One step (or a range of steps that behave alike).
struct Step {
  int32_t from, to;      // the stored values this row covers, inclusive
  Where where;           // the scene the step happens in
  uint16_t letsThrough;  // bits of Control the step lets act
  bool boardAboveShade;  // the game screen dims everything but the board
  bool rowsRise;         // the row-rise timer starts with play
  // What entering the step shows in its scene, in this order. A scene built at the step shows
  // them only when shownWhenBuilt (a game scene made in the middle of the guide shows none).
  std::span<const Visual> shows;
  bool shownWhenBuilt;
  std::optional<Vec2> pointerTo;  // entering the step moves the pointer here, when it exists
  std::span<const Advance> advances;
  // The guided game is left only by its back button, in the middle of its steps. A main menu
  // or a game scene built at a step of it finds it left otherwise (the program ended, or the
  // game was over): the guide starts again from the step given for that scene (none: the step
  // stands).
  std::optional<int32_t> menuBuiltRestartsAt = {};
  std::optional<int32_t> gameBuiltRestartsAt = {};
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
// How the event moves the guide on from the step, or nullptr when it does not.
const Advance* advanceOn(int32_t step, Event event);
// Whether the event is the step's own action: a prop used as a guide step costs nothing.
bool isStepAction(int32_t step, Event event);
// The step a scene of `here` built at the stored step works at: the step itself, or the one
// the guide starts again from when the scene finds the guided game left (Step's
// menuBuiltRestartsAt, gameBuiltRestartsAt).
int32_t stepOnBuild(int32_t step, Where here);
// The scene an event happens in.
constexpr Where sceneOf(Event event) {
  return event == Event::NewGamePressed || event == Event::SettingsOpened ? Where::MainMenu : Where::Game;
}
// The first event the step moves on by that can happen in the scene (None when there is none):
// what a player who follows the guide does next there.
Event awaitedIn(int32_t step, Where where);

// The step the back button records from the guided game (any step 5 to 9): it goes straight
// back to the main menu, where the settings button is shown next.
inline constexpr int32_t kAfterGuidedGame = 7;

// The guided first game starts with more rows than an ordinary one.
constexpr int firstBoardRows(int32_t step) { return isComplete(step) ? 3 : 5; }

}  // namespace pobbly::guide
