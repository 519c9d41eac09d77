#include "engine/services/settings_store.h"

#include <utility>

namespace pobbly {

namespace {

template <typename T>
const T* find(const SettingsStore::Values& values, std::string_view key) {
  auto it = values.find(key);
  if (it == values.end()) return nullptr;
  return std::get_if<T>(&it->second);
}

}  // namespace

int32_t SettingsStore::getInt(std::string_view key, int32_t def) const {
  const int32_t* v = find<int32_t>(values_, key);
  return v ? *v : def;
}

bool SettingsStore::getBool(std::string_view key, bool def) const {
  const bool* v = find<bool>(values_, key);
  return v ? *v : def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
  const std::string* v = find<std::string>(values_, key);
  return v ? *v : std::string(def);
}

void SettingsStore::setInt(std::string_view key, int32_t value) {
  set(key, SettingValue(std::in_place_type<int32_t>, value));
}

void SettingsStore::setBool(std::string_view key, bool value) {
  set(key, SettingValue(std::in_place_type<bool>, value));
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
  set(key, SettingValue(std::in_place_type<std::string>, value));
}

void SettingsStore::set(std::string_view key, SettingValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {  // variant equality: same type and same value
    return;
  } else {
    it->second = std::move(value);
  }
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void MemorySettingsStore::flush() {
  ++flushCount_;
  dirty_.clear();
}

}  // namespace pobbly
