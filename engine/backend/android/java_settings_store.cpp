/*
 * Loads settings from a Java database object into the in-memory map and writes changed keys back
 * in batches. Both directions use a flat list of texts, three per key, which appendRow writes and
 * parseRow reads. Opening fills the map, later changes gather in dirty_, and flush sends them and
 * clears dirty_ once Java reports success. Closing flushes first and then drops the handle, after
 * which the store works from memory alone.
 */
#include "engine/backend/android/java_settings_store.h"

#include <charconv>

#include "engine/services/log.h"

namespace pobbly {

// An int32 5 under "volume" becomes "i", "volume", "5". The order of the three must match what
// open reads back.
void JavaSettingsStore::appendRow(std::vector<std::string>& rows, const std::string& key, const SettingValue& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) {
    rows.insert(rows.end(), {"i", key, std::to_string(*i)});
  } else if (const auto* b = std::get_if<bool>(&value)) {
    rows.insert(rows.end(), {"b", key, *b ? "1" : "0"});
  } else {
    rows.insert(rows.end(), {"s", key, std::get<std::string>(value)});
  }
}

// On false, value is left untouched.
bool JavaSettingsStore::parseRow(const std::string& type, const std::string& text, SettingValue& value) {
  if (type == "s") {
    value = text;
    return true;
  }
  // A "b" row with another text, such as "true", falls through to the final false.
  if (type == "b" && (text == "0" || text == "1")) {
    value = text == "1";
    return true;
  }
  if (type == "i") {
    int32_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // The whole text must be the number: "12x" stops before the end, "2147483648" is out of range,
    // and both are refused.
    if (ec != std::errc() || ptr != end || text.empty()) return false;
    value = n;
    return true;
  }
  return false;
}

std::unique_ptr<JavaSettingsStore> JavaSettingsStore::open(const std::string& file, std::string* error, Log* log) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file + ": " + why;
    return nullptr;
  };
  JniHostBridge bridge = android::bridge();
  android::JavaStatic openDb(kJavaClass, "open", "(Ljava/lang/String;)Lnet/qerva/pobbly/PobblySettings;");
  HostValue db = openDb.call(bridge, {bridge.newString(file)});
  // A null result and a Java exception both arrive as no handle, so this one test covers them.
  if (!std::get_if<HostHandle>(&db)) return fail("the settings database cannot be opened");
  auto rowsMethod = bridge.findInstance(db, "rows", "()[Ljava/lang/String;");
  std::optional<std::vector<std::string>> rows;
  if (rowsMethod) rows = android::strings(bridge, bridge.call(*rowsMethod, &db, {}));
  // A count that is not a multiple of three would shift types, keys and values against each other,
  // so nothing is loaded. No store owns the database yet, so it is closed here by hand.
  if (!rows || rows->size() % 3 != 0) {
    if (auto closeDb = bridge.findInstance(db, "close", "()V")) bridge.call(*closeDb, &db, {});
    return fail("the settings cannot be read");
  }
  // From here the store owns the handle, and its destructor closes the database.
  std::unique_ptr<JavaSettingsStore> store(new JavaSettingsStore(std::move(db), log));
  for (size_t i = 0; i < rows->size(); i += 3) {
    SettingValue value;
    const std::string& key = (*rows)[i + 1];
    if (parseRow((*rows)[i], (*rows)[i + 2], value)) {
      // Put straight into the map without marking the key dirty, so loading causes no write at the
      // next flush.
      store->values_.emplace(key, std::move(value));
    } else if (log) {
      log->write("settings: the row of '" + key + "' has no value of a known type; it is left out");
    }
  }
  return store;
}

JavaSettingsStore::~JavaSettingsStore() { close(); }

void JavaSettingsStore::flush() {
  ++flushCount_;
  if (dirty_.empty()) return;
  if (!isOpen()) {  // closed: writes stay in memory
    dirty_.clear();
    return;
  }
  std::vector<std::string> rows;
  rows.reserve(dirty_.size() * 3);
  // Relies on every dirty key being present in values_; the iterator is not checked.
  for (const std::string& key : dirty_) appendRow(rows, key, values_.find(key)->second);
  JniHostBridge bridge = android::bridge();
  if (!commit_) commit_ = bridge.findInstance(db_, "commit", "([Ljava/lang/String;)Z");
  HostValue batch = android::stringArray(bridge, rows);
  // Without a method or a complete batch there is no call, and the empty result takes the failure
  // path below.
  HostValue ok = commit_ && std::get_if<HostHandle>(&batch) ? bridge.call(*commit_, &db_, {batch}) : HostValue{};
  if (std::get_if<int32_t>(&ok) && std::get<int32_t>(ok) != 0) {
    dirty_.clear();
    if (failing_ && log_) log_->write("settings: flushes succeed again");
    failing_ = false;
    return;
  }
  // Only the first failure of a run is logged, and dirty_ is kept so the next flush sends the same
  // keys again.
  if (!failing_ && log_)
    log_->write("settings: the flush was not committed; " + std::to_string(dirty_.size()) +
                " keys stay unsaved until the next flush");
  failing_ = true;
}

// A second call returns at once, so the destructor may follow an explicit close.
void JavaSettingsStore::close() {
  if (!isOpen()) return;
  // Must run while db_ is still set; a flush on a closed store only forgets the dirty keys.
  flush();
  JniHostBridge bridge = android::bridge();
  if (auto closeDb = bridge.findInstance(db_, "close", "()V")) bridge.call(*closeDb, &db_, {});
  commit_.reset();
  // Emptying the handle is what makes isOpen false.
  db_ = HostValue{};
}

std::unique_ptr<SettingsStore> openJavaSettingsStoreOrMemory(const std::string& file, Log& log) {
  std::string error;
  if (auto store = JavaSettingsStore::open(file, &error, &log)) {
    store->setNotices(&log);
    return store;
  }
  log.write(error + "; settings are kept in memory for this run");
  auto memory = std::make_unique<MemorySettingsStore>();
  memory->setNotices(&log);
  return memory;
}

}  // namespace pobbly
