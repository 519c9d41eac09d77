// The persistent key-value settings store: 32-bit integers, booleans and texts.
// Reads and writes hit an in-memory map; flush() makes every write so far durable at once.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace pobbly {

class Log;

using SettingValue = std::variant<int32_t, bool, std::string>;

class SettingsStore {
 public:
  using Values = std::map<std::string, SettingValue, std::less<>>;
  using Keys = std::set<std::string, std::less<>>;

  virtual ~SettingsStore() = default;

  // A key never written, or written under another type, reads as the default; a key found
  // under another type is said once (see setNotices), before anything writes it over.
  int32_t getInt(std::string_view key, int32_t def) const;
  bool getBool(std::string_view key, bool def) const;
  std::string getString(std::string_view key, std::string_view def) const;

  // A write that changes neither the value nor its type leaves the key clean.
  void setInt(std::string_view key, int32_t value);
  void setBool(std::string_view key, bool value);
  void setString(std::string_view key, std::string_view value);

  // Commits every key changed since the last flush, all or nothing; does nothing if none changed.
  virtual void flush() = 0;
  // Flushes and releases the storage; later writes stay in memory only.
  virtual void close() = 0;

  const Values& values() const { return values_; }
  // Keys written since the last successful flush (a failed flush keeps them for the next one).
  const Keys& dirtyKeys() const { return dirty_; }
  // Calls to flush(), including those that had nothing to write.
  int flushCount() const { return flushCount_; }

  // Where the store says what the player should know (a value of the wrong type, a file that
  // cannot be written): one line each, once. Null says nothing.
  void setNotices(Log* log) { notices_ = log; }

 protected:
  void set(std::string_view key, SettingValue value);
  void notice(const std::string& line) const;
  // Says, once per key, that `key` holds `found` where a value of type `wanted` is used.
  // `then` says what happens next.
  void mismatch(std::string_view key, const SettingValue& found, const char* wanted, const std::string& then) const;
  Values values_;
  Keys dirty_;
  int flushCount_ = 0;
  Log* notices_ = nullptr;
  mutable Keys mismatchSaid_;
};

// Test double and the store of a world without a disk: flush only clears the changed set.
class MemorySettingsStore : public SettingsStore {
 public:
  void flush() override;
  void close() override { flush(); }
};

}  // namespace pobbly
