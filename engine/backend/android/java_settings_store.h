// The settings store on Android: the same in-memory map and read/write/flush meaning as the
// desktop's, kept on the phone's storage by the Java side (net.qerva.pobbly.PobblySettings,
// Android's own SQLite in WAL mode). A flush hands every changed key to Java in one call,
// which commits them in one transaction: all or nothing, and a failed commit keeps the keys
// changed for the next flush.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/android/java_platform.h"
#include "engine/services/settings_store.h"

namespace pobbly {

class Log;

class JavaSettingsStore final : public SettingsStore {
 public:
  static constexpr const char* kJavaClass = "net/qerva/pobbly/PobblySettings";

  // Opens (or creates) the database file and reads every key; nullptr with *error set when the
  // Java side cannot open it or its rows cannot be read.
  static std::unique_ptr<JavaSettingsStore> open(const std::string& file, std::string* error, Log* log = nullptr);

  ~JavaSettingsStore() override;
  void flush() override;
  void close() override;

  bool isOpen() const { return static_cast<bool>(std::get_if<HostHandle>(&db_)); }

  // The rows as they cross to Java: type ("i", "b" or "s"), key, value, for each key.
  static void appendRow(std::vector<std::string>& rows, const std::string& key, const SettingValue& value);
  // One row back into a value; false for a row of no known type or an unreadable number.
  static bool parseRow(const std::string& type, const std::string& text, SettingValue& value);

 private:
  JavaSettingsStore(HostValue db, Log* log) : db_(std::move(db)), log_(log) {}

  HostValue db_;
  Log* log_;
  std::optional<HostMethod> commit_;
  bool failing_ = false;  // the current run of failed flushes was logged
};

// The store for the game: the Java SQLite store, or the settings in memory for this run when
// it cannot be opened (said in one line to log).
std::unique_ptr<SettingsStore> openJavaSettingsStoreOrMemory(const std::string& file, Log& log);

}  // namespace pobbly
