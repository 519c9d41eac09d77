// The settings store over one text slot (the browser's storage): every key and type comes back
// in a new store, a flush lands whole or not at all, a refused write keeps the keys dirty, and
// unreadable stored text is neither trusted nor destroyed before the next flush, and two stores
// on one slot (two tabs) keep each other's writes.
#include <gtest/gtest.h>

#include "engine/services/log.h"
#include "engine/services/text_settings_store.h"

namespace pobbly {
namespace {

struct Slot {
  std::optional<std::string> text;
  bool refuse = false;
  int writes = 0;
};

class SharedSlot : public SettingsSlot {
 public:
  explicit SharedSlot(Slot& s) : s_(s) {}
  std::optional<std::string> read() override { return s_.text; }
  bool write(const std::string& text) override {
    if (s_.refuse) return false;
    ++s_.writes;
    s_.text = text;
    return true;
  }

 private:
  Slot& s_;
};

TEST(TextSettingsStore, EveryKeyAndTypeSurvivesAReopen) {
  Slot slot;
  {
    TextSettingsStore store(std::make_unique<SharedSlot>(slot));
    store.setInt("score", -2147483647 - 1);
    store.setInt("coins", 2147483647);
    store.setBool("sound", false);
    store.setString("name", "泡泡 \"q\" \\ \n");
    store.setString("empty", "");
    store.flush();
    store.setInt("unflushed", 1);
    store.close();  // flushes
    store.setInt("after close", 1);
    store.flush();
  }
  TextSettingsStore again(std::make_unique<SharedSlot>(slot));
  EXPECT_EQ(again.getInt("score", 0), -2147483647 - 1);
  EXPECT_EQ(again.getInt("coins", 0), 2147483647);
  EXPECT_FALSE(again.getBool("sound", true));
  EXPECT_EQ(again.getString("name", ""), "泡泡 \"q\" \\ \n");
  EXPECT_EQ(again.getString("empty", "x"), "");
  EXPECT_EQ(again.getInt("unflushed", 0), 1);
  EXPECT_EQ(again.getInt("after close", 0), 0) << "writes after close stay in memory";
  // A key read under another type gives the default, as in every store.
  EXPECT_EQ(again.getInt("sound", 7), 7);
  EXPECT_TRUE(again.dirtyKeys().empty());
}

TEST(TextSettingsStore, RefusedWriteKeepsKeysDirtyAndCleanFlushWritesNothing) {
  Slot slot;
  RecordingLog log;
  TextSettingsStore store(std::make_unique<SharedSlot>(slot), &log);
  store.flush();
  EXPECT_EQ(slot.writes, 0) << "nothing changed, nothing written";
  store.setInt("a", 1);
  slot.refuse = true;
  store.flush();
  EXPECT_EQ(store.dirtyKeys().size(), 1u);
  EXPECT_FALSE(slot.text.has_value());
  EXPECT_FALSE(log.lines.empty());
  slot.refuse = false;
  store.setInt("b", 2);
  store.flush();
  EXPECT_TRUE(store.dirtyKeys().empty());
  EXPECT_EQ(slot.writes, 1) << "both keys in one write";
  TextSettingsStore again(std::make_unique<SharedSlot>(slot));
  EXPECT_EQ(again.getInt("a", 0) + again.getInt("b", 0), 3);
  EXPECT_EQ(store.flushCount(), 3);
}

TEST(TextSettingsStore, UnreadableTextStartsEmptyAndIsReplacedOnlyByAFlush) {
  const char* cases[] = {"not json",
                         "[1,2]",
                         "{\"k\": 3}",
                         "{\"k\": {\"i\": 1, \"b\": true}}",
                         "{\"k\": {\"i\": 4294967296}}",
                         "{\"k\": {\"s\": 5}}",
                         ""};
  for (const char* text : cases) {
    Slot slot;
    slot.text = text;
    RecordingLog log;
    TextSettingsStore store(std::make_unique<SharedSlot>(slot), &log);
    EXPECT_TRUE(store.values().empty()) << text;
    EXPECT_FALSE(log.lines.empty()) << text;
    store.flush();
    EXPECT_EQ(*slot.text, text) << "kept until something is written";
    store.setBool("k", true);
    store.flush();
    Slot copy = slot;
    TextSettingsStore again(std::make_unique<SharedSlot>(copy));
    EXPECT_TRUE(again.getBool("k", false)) << text;
  }
}


// Two tabs: each read the slot when it opened, then each buys something and flushes. Neither
// flush may put back the other's stale coins or counts; each store then reads the other's.
TEST(TextSettingsStore, TwoStoresOnOneSlotKeepEachOthersWrites) {
  Slot slot;
  {
    TextSettingsStore first(std::make_unique<SharedSlot>(slot));
    first.setInt("Jinb", 1000);
    first.setInt("IceCount", 0);
    first.setInt("BombCount", 0);
    first.flush();
  }
  TextSettingsStore one(std::make_unique<SharedSlot>(slot));
  TextSettingsStore two(std::make_unique<SharedSlot>(slot));
  one.setInt("IceCount", 1);
  one.setInt("Jinb", one.getInt("Jinb", 0) - 150);
  one.flush();
  two.setInt("BombCount", 1);
  two.flush();
  EXPECT_EQ(two.getInt("IceCount", 0), 1) << "the other's write is read after a flush";
  EXPECT_EQ(two.getInt("Jinb", 0), 850);
  // A later write of a key both hold: the last flush of it wins, and nothing else moves.
  two.setInt("Jinb", two.getInt("Jinb", 0) - 300);
  two.flush();
  one.setBool("SoundisOpen", false);
  one.flush();
  TextSettingsStore after(std::make_unique<SharedSlot>(slot));
  EXPECT_EQ(after.getInt("IceCount", 0), 1);
  EXPECT_EQ(after.getInt("BombCount", 0), 1);
  EXPECT_EQ(after.getInt("Jinb", 0), 550);
  EXPECT_FALSE(after.getBool("SoundisOpen", true));
}

}  // namespace
}  // namespace pobbly
