#include "game/proof/start_state.h"

#include <algorithm>
#include <variant>

#include "game/guide/guide_steps.h"
#include "game/shop/bonus_status.h"
#include "game/store/keys.h"

namespace pobbly {

namespace {

// The highest bonus status of the chest's table: statuses run 1 to it, 0 being none.
constexpr int32_t maxBonusStatus() {
  int32_t most = 0;
  for (const shop::StatusOdds& row : shop::kStatusOdds) most = std::max(most, row.status);
  return most;
}
constexpr bool statusesRunWithoutGaps() {
  for (int32_t s = 1; s <= maxBonusStatus(); ++s)
    if (!shop::statusPicture(s)) return false;
  return true;
}
static_assert(statusesRunWithoutGaps(), "every bonus status from 1 to the highest is one a chest grants");

// Coins are earned a few at a time by big pops, and props bought with them: these bounds lie
// beyond years of play, and far below what a forged store would claim.
constexpr int32_t kMostCoins = 10'000'000;
constexpr int32_t kMostProps = 100'000;

using U = StartUse;
using R = StartRefusal;

constexpr StartKey kStartTable[] = {
    // key                 use         low, high                                  new game      refused as
    {keys::kEnter, U::NewGame, keys::kEnterNewGame, keys::kEnterNewGame, keys::kEnterNewGame, R::Continued},
    {keys::kDangqian, U::NewGame, 0, 0, 0, R::StartScore},
    {keys::kJiaocheng, U::NewGame, guide::kCompleteFrom, guide::kComplete, guide::kComplete, R::StartGuide},
    // The name box opens after the game over, which ends the proof: the replay starts with a
    // name given, so that it builds none.
    {keys::kIsTian, U::NewGame, 0, 1, 1, R::SettingOutOfRange},
    {keys::kZhuangtai, U::Taken, 0, maxBonusStatus(), 0, R::SettingOutOfRange},
    {keys::kJinb, U::Taken, 0, kMostCoins, 0, R::SettingOutOfRange},
    {keys::kBombCount, U::Taken, 0, kMostProps, 0, R::SettingOutOfRange},
    {keys::kAirCount, U::Taken, 0, kMostProps, 0, R::SettingOutOfRange},
    {keys::kFreezeCount, U::Taken, 0, kMostProps, 0, R::SettingOutOfRange},
};

const StartKey* rowOf(std::string_view key) {
  for (const StartKey& row : kStartTable)
    if (key == row.key) return &row;
  return nullptr;
}

std::string shown(const SettingValue& value) {
  if (auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  return "a text";
}

}  // namespace

std::string_view startRefusalWord(StartRefusal refusal) {
  switch (refusal) {
    case R::None:
      return "none";
    case R::Continued:
      return "continued";
    case R::StartScore:
      return "start_score";
    case R::StartGuide:
      return "start_guide";
    case R::UnknownSetting:
      return "unknown_setting";
    case R::SettingOutOfRange:
      return "setting_out_of_range";
  }
  return "?";
}

std::span<const StartKey> startTable() { return kStartTable; }

StartCheck checkStart(const SettingsStore::Values& claimed) {
  for (const StartKey& row : kStartTable) {
    auto found = claimed.find(row.key);
    if (found == claimed.end()) continue;
    const int32_t* value = std::get_if<int32_t>(&found->second);
    if (!value || *value < row.low || *value > row.high)
      return {value ? row.outOfRange : R::SettingOutOfRange,
              std::string(row.key) + " is " + shown(found->second) + ", not " + std::to_string(row.low) +
                  (row.high == row.low ? "" : " to " + std::to_string(row.high))};
  }
  for (const auto& [key, value] : claimed)
    if (!rowOf(key)) return {R::UnknownSetting, "a proof carries no " + key};
  return {};
}

SettingsStore::Values startSettings(const SettingsStore::Values& claimed) {
  SettingsStore::Values start;
  for (const StartKey& row : kStartTable) {
    if (row.use == U::NewGame) {
      start[row.key] = row.newGame;
    } else if (auto found = claimed.find(row.key); found != claimed.end()) {
      start[row.key] = found->second;
    }
  }
  return start;
}

SettingsStore::Values recordedSettings(const SettingsStore::Values& store) {
  SettingsStore::Values kept;
  for (const StartKey& row : kStartTable)
    if (auto found = store.find(row.key); found != store.end()) kept[row.key] = found->second;
  return kept;
}

}  // namespace pobbly
