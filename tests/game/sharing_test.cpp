// The result panel's share buttons hand the final score to the host.
#include <gtest/gtest.h>

#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;

struct Shares {
  std::vector<std::pair<std::string, int32_t>> calls;
  void install(RegistryHostBridge& host) {
    host.registerStatic(
        "net/qerva/pobbly/PobblyMM", "returnObject", "()Ljava/lang/Object;",
        [](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newObject("net/qerva/pobbly/PobblyMM"); });
    for (const char* m : {"ShareFriendS", "ShareQuan"})
      host.registerInstance("net/qerva/pobbly/PobblyMM", m, "(I)V",
                            [this, m](RegistryHostBridge&, const HostValue&, const std::vector<HostValue>& args) {
                              calls.emplace_back(m, std::get<int32_t>(args.at(0)));
                              return HostValue{};
                            });
  }
};

TEST(Sharing, FriendShareNeedsPointsAndTheMomentsShareAlwaysCalls) {
  for (int32_t score : {0, 12915}) {
    SceneDriver g;
    Shares shares;
    shares.install(g.host());
    g.startPlaying();
    g.game()->setCounts({.finalScore = score});
    g.game()->SendToFriendS();
    g.game()->SendToQuan();
    g.game()->SendToQuan();
    std::vector<std::pair<std::string, int32_t>> expected;
    if (score) expected.emplace_back("ShareFriendS", score);
    expected.emplace_back("ShareQuan", score);
    expected.emplace_back("ShareQuan", score);
    EXPECT_EQ(shares.calls, expected) << score;
  }
}

TEST(Sharing, MissingHostMethodsOrAnOpenNameEntryShareNothing) {
  SceneDriver g;
  g.startPlaying();
  g.game()->setCounts({.finalScore = 400});
  g.game()->SendToFriendS();  // no host methods at all: nothing happens, nothing breaks
  Shares shares;
  shares.install(g.host());
  g.game()->setCounts({.nameEntryOpen = 1});
  g.game()->SendToFriendS();
  g.game()->SendToQuan();
  EXPECT_TRUE(shares.calls.empty());
}

}  // namespace
}  // namespace pobbly
