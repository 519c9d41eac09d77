// The settings store over one text slot (the browser's localStorage item): every key with its
// type, as one JSON document. Reads and writes hit the in-memory map; flush() writes the whole
// document in one put, so a flush lands all or nothing, and a slot that refuses the write
// (storage full, storage off) keeps the changed keys for the next flush. A flush writes the keys
// changed since the last one over what the slot holds then, so two stores on one slot (two tabs
// of the page) never undo each other's writes with stale copies.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/services/settings_store.h"

namespace pobbly {

class Log;

class SettingsSlot {
 public:
  virtual ~SettingsSlot() = default;
  // The stored text, or nullopt when nothing was stored yet.
  virtual std::optional<std::string> read() = 0;
  // Replaces the stored text; false when the storage refused it.
  virtual bool write(const std::string& text) = 0;
};

class TextSettingsStore final : public SettingsStore {
 public:
  // Reads what the slot holds. Text that is not a settings document is logged and kept in the
  // slot untouched until the first flush replaces it, and the store starts empty.
  TextSettingsStore(std::unique_ptr<SettingsSlot> slot, Log* log = nullptr);

  void flush() override;
  void close() override;

  // The document for a set of values: {"key": {"i": 3} | {"b": true} | {"s": "text"}, ...}.
  static std::string encode(const Values& values);
  // False (and values untouched) when the text is not such a document.
  static bool decode(const std::string& text, Values& values);

 private:
  std::unique_ptr<SettingsSlot> slot_;
  Log* log_;
};

}  // namespace pobbly
