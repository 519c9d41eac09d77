// The state a proof's game is played again from. A new game starts from the game's own
// defaults; from the installation it takes only what a real one may hold going in (the bonus
// status, the prop counts, the coins), each within the range a player can reach. One table
// says, key by key, what the recorder writes and what the checker does with it; a proof that
// claims anything else is refused with the reason of the row it breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/services/settings_store.h"

namespace pobbly {

enum class StartRefusal : uint8_t {
  None,
  Continued,          // "Enter" is not a new game's: the game continued a saved board
  StartScore,         // a score in progress at the start ("Dangqian" not 0)
  StartGuide,         // the first-play guide not complete ("jiaocheng")
  UnknownSetting,     // a key the table does not name
  SettingOutOfRange,  // a value of another type, or out of the range a player can reach
};

std::string_view startRefusalWord(StartRefusal refusal);

// What the checker does with a key of the table.
enum class StartUse : uint8_t {
  Taken,    // the replay starts from the proof's value (the game's default when absent)
  NewGame,  // the replay starts from the new game's value; the proof's must lie in the range
};

struct StartKey {
  const char* key;
  StartUse use;
  int32_t low, high;        // the values a proof may carry (every key of the table is a number)
  int32_t newGame;          // NewGame: the value the replay starts from
  StartRefusal outOfRange;  // the reason for a value outside low..high
};

// The table itself, in the order the checker looks at the keys.
std::span<const StartKey> startTable();

struct StartCheck {
  StartRefusal refusal = StartRefusal::None;
  std::string detail;  // which key, what it held
};

// Whether a proof's settings are a start the table allows.
StartCheck checkStart(const SettingsStore::Values& claimed);
// The settings the replay starts from, for settings checkStart allows.
SettingsStore::Values startSettings(const SettingsStore::Values& claimed);
// What the recorder keeps of the store as the game scene is made: the keys of the table, as
// they stand. Nothing else goes into a proof (the name, the sound switches, the saved board,
// the outbox of proofs waiting to be sent).
SettingsStore::Values recordedSettings(const SettingsStore::Values& store);

}  // namespace pobbly
