#include "engine/services/text_settings_store.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/services/log.h"

namespace pobbly {

using nlohmann::json;

TextSettingsStore::TextSettingsStore(std::unique_ptr<SettingsSlot> slot, Log* log) : slot_(std::move(slot)), log_(log) {
  std::optional<std::string> text = slot_ ? slot_->read() : std::nullopt;
  if (text && !decode(*text, values_) && log_)
    log_->write("settings: the stored settings are not readable; starting with none");
}

void TextSettingsStore::flush() {
  ++flushCount_;
  if (dirty_.empty() || !slot_) return;
  // The slot may have been written by another store on it since this one read it (another tab
  // of the page): only the keys changed here go over what it holds, so this store's stale
  // copies of the others' keys never overwrite them, and it takes their values from now on.
  Values merged;
  std::optional<std::string> stored = slot_->read();
  if (!stored || !decode(*stored, merged)) merged = values_;
  for (const std::string& key : dirty_)
    if (auto it = values_.find(key); it != values_.end()) merged.insert_or_assign(key, it->second);
  if (slot_->write(encode(merged))) {
    values_ = std::move(merged);
    dirty_.clear();
  } else if (log_) {
    log_->write("settings: the browser refused to store the settings; they are kept for the next flush");
  }
}

void TextSettingsStore::close() {
  flush();
  // Later flushes find no slot and return early, so a second close() writes nothing.
  slot_.reset();
}

std::string TextSettingsStore::encode(const Values& values) {
  json doc = json::object();
  for (const auto& [key, value] : values) {
    if (const auto* i = std::get_if<int32_t>(&value))
      doc[key] = {{"i", *i}};
    else if (const auto* b = std::get_if<bool>(&value))
      doc[key] = {{"b", *b}};
    else
      doc[key] = {{"s", std::get<std::string>(value)}};
  }
  // Text that is not UTF-8 cannot cross into the browser's strings: its bad bytes become U+FFFD.
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool TextSettingsStore::decode(const std::string& text, Values& values) {
  // The false turns parse exceptions off; bad text yields a discarded value, tested next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;
  Values read;
  for (const auto& [key, entry] : doc.items()) {
    if (!entry.is_object() || entry.size() != 1) return false;
    if (auto it = entry.find("i"); it != entry.end() && it->is_number_integer()) {
      const auto n = it->get<int64_t>();
      // 2147483648 is one past the int32_t maximum, so it fails the whole document instead of
      // being narrowed.
      if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
      read.emplace(key, SettingValue(std::in_place_type<int32_t>, static_cast<int32_t>(n)));
    } else if (auto it = entry.find("b"); it != entry.end() && it->is_boolean()) {
      read.emplace(key, SettingValue(std::in_place_type<bool>, it->get<bool>()));
    } else if (auto it = entry.find("s"); it != entry.end() && it->is_string()) {
      read.emplace(key, SettingValue(std::in_place_type<std::string>, it->get<std::string>()));
    } else {
      // A tag that disagrees with its value, such as {"i": true}, ends here too.
      return false;
    }
  }
  // Replaces the caller's map, without merging, only after every entry has passed.
  values = std::move(read);
  return true;
}

}  // namespace pobbly
