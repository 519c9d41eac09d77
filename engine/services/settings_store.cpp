/*
 * Typed reads and writes work over one in-memory map of variants. The getters look a key up under
 * the type asked for and fall back to the caller's default; the setters all go through set, which
 * changes the map and marks the key dirty until a flush. A value met under another type is
 * reported through mismatch, whose record of keys is shared by reads and writes, so a key misread
 * and then written over gives one line, not two.
 */
#include "engine/services/settings_store.h"

#include <utility>

#include "engine/services/log.h"

namespace pobbly {

namespace {

const char* typeName(const SettingValue& v) {
  return std::holds_alternative<int32_t>(v) ? "int" : std::holds_alternative<bool>(v) ? "bool" : "text";
}

// A stored value as a message shows it: texts quoted, cut, and with control bytes as '?'.
std::string shown(const SettingValue& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return "the int " + std::to_string(*i);
  if (const auto* b = std::get_if<bool>(&v)) return std::string("the bool ") + (*b ? "true" : "false");
  const auto& s = std::get<std::string>(v);
  std::string out = "the text '";
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
  // below 0x20 and become '?'.
  for (size_t i = 0; i < s.size() && i < 60; ++i)
    out += static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7f ? '?' : s[i];
  return out + (s.size() > 60 ? "...'" : "'");
}

}  // namespace

void SettingsStore::notice(const std::string& line) const {
  if (notices_) notices_->write(line);
}

void SettingsStore::mismatch(std::string_view key, const SettingValue& found, const char* wanted,
                             const std::string& then) const {
  // With no log attached the key is not marked as said, so it can still be reported once
  // setNotices supplies one.
  if (!notices_ || mismatchSaid_.count(key)) return;
  mismatchSaid_.emplace(key);
  notice("settings key '" + std::string(key) + "' holds " + shown(found) + ", not " +
         (wanted[0] == 'i' ? "an " : "a ") + wanted + "; " + then);
}

namespace {

// Null means a missing key or a value of another type; only the second sets other, which tells the
// getters to report it.
template <typename T>
const T* find(const SettingsStore::Values& values, std::string_view key, const SettingValue** other = nullptr) {
  auto it = values.find(key);
  if (it == values.end()) return nullptr;
  const T* v = std::get_if<T>(&it->second);
  if (!v && other) *other = &it->second;
  return v;
}

}  // namespace

int32_t SettingsStore::getInt(std::string_view key, int32_t def) const {
  const SettingValue* other = nullptr;
  const int32_t* v = find<int32_t>(values_, key, &other);
  if (other)
    mismatch(key, *other, "int", "it reads as the default " + std::to_string(def) + " until the game writes it over");
  return v ? *v : def;
}

bool SettingsStore::getBool(std::string_view key, bool def) const {
  const SettingValue* other = nullptr;
  const bool* v = find<bool>(values_, key, &other);
  if (other)
    mismatch(key, *other, "bool",
             std::string("it reads as the default ") + (def ? "true" : "false") + " until the game writes it over");
  return v ? *v : def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
  const SettingValue* other = nullptr;
  const std::string* v = find<std::string>(values_, key, &other);
  if (other)
    mismatch(key, *other, "text", "it reads as the default '" + std::string(def) + "' until the game writes it over");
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

// Writing the int 1 over a stored true is a change, since the types differ; writing 1 over 1 is
// not.
void SettingsStore::set(std::string_view key, SettingValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {  // variant equality: same type and same value
    return;
  } else {
    // This must come before the move below, while the old and new values can both still be shown.
    if (it->second.index() != value.index())
      mismatch(key, it->second, typeName(value), "it is written over with " + shown(value));
    it->second = std::move(value);
  }
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void MemorySettingsStore::flush() {
  ++flushCount_;
  dirty_.clear();
}

}  // namespace pobbly
