// Recordings of calls keep their most recent records, a bounded number, and count the rest.
#include <gtest/gtest.h>

#include <string>

#include "engine/services/audio.h"
#include "engine/services/host_bridge.h"

namespace pobbly {
namespace {

TEST(RecentCalls, ARecordingKeepsItsLatestCallsInOrderAndCountsTheForgotten) {
  for (size_t keep : {1u, 4u, 7u}) {
    RecordingAudio audio(keep);
    for (int i = 0; i < 25; ++i) audio.playEffect("music/" + std::to_string(i) + ".mp3");
    // An empty list would pass both the size bound and the tail loop below, so it is ruled out
    // first.
    ASSERT_FALSE(audio.calls.empty()) << keep;
    // The bound is an upper limit: a recording may hold fewer than keep records, as long as
    // dropped() makes up the difference.
    EXPECT_LE(audio.calls.size(), keep);
    EXPECT_EQ(audio.calls.size() + audio.dropped(), 25u) << "every call kept or counted";
    // What is kept is the unbroken tail, ending with the last call.
    const size_t first = audio.dropped();
    // If 4 of the 25 calls are kept, dropped() is 21, so calls[0] has to be music/21.mp3 and
    // calls[3] music/24.mp3.
    for (size_t i = 0; i < audio.calls.size(); ++i)
      EXPECT_EQ(audio.calls[i].path, "music/" + std::to_string(first + i) + ".mp3") << keep;
  }
  // A bound of zero keeps nothing but still counts, so these two calls show up only in dropped().
  RecordingAudio none(0);
  none.stopAllEffects();
  none.playBackgroundMusic("music/musicbg.mp3", true);
  EXPECT_TRUE(none.calls.empty());
  EXPECT_EQ(none.dropped(), 2u);

  RecordingAudio plenty;
  for (int i = 0; i < 1000; ++i) plenty.pauseAllEffects();
  EXPECT_EQ(plenty.calls.size(), 1000u) << "a script's or a game's calls are all kept";
  EXPECT_EQ(plenty.dropped(), 0u);
}

TEST(RecentCalls, HostCallsAreKeptTheSameWay) {
  RegistryHostBridge host;
  host.registerStatic("a/B", "f", "(I)V",
                      [](RegistryHostBridge&, const std::vector<HostValue>&) { return HostValue{}; });
  auto f = host.findStatic("a/B", "f", "(I)V");
  ASSERT_TRUE(f);
  host.setRecordsKept(3);
  for (int32_t i = 0; i < 10; ++i) host.call(*f, nullptr, {HostValue{i}});
  ASSERT_FALSE(host.calls().empty());
  EXPECT_LE(host.calls().size(), 3u);
  // Arguments are recorded as text, so the last call, made with the int 9, reads back as "9".
  EXPECT_EQ(host.calls().back().args, std::vector<std::string>{"9"});
  EXPECT_EQ(host.calls().size() + host.callsDropped(), 10u);
}

}  // namespace
}  // namespace pobbly
