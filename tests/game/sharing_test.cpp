// The result panel's share buttons hand the final score to the host.
#include <gtest/gtest.h>

#include "engine/render/text_label.h"
#include "game/play/game_scene_constants.h"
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

// The texts of the share note's labels over the game.
std::vector<std::string> noteTexts(NewGameView& v) {
  std::vector<std::string> out;
  for (auto& c : v.children())
    if (auto* t = dynamic_cast<TextLabel*>(c.get()); t && t->tag() == game::kTagShareNote) out.push_back(t->string());
  return out;
}

// A host with a word about the share (the desktop's "saved to ..., text copied") gets it shown
// over the game for 2 s; a second share replaces it; a host with none, or an empty one, shows
// nothing.
TEST(Sharing, TheHostsNoteAboutAShareShowsOverTheGameForTwoSeconds) {
  SceneDriver g;
  Shares shares;
  shares.install(g.host());
  std::string note = "saved to /data/share-400.png, text copied";
  g.host().registerStatic("net/qerva/pobbly/PobblyMM", "shareNote", "()Ljava/lang/String;",
                          [&note](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString(note); });
  g.startPlaying();
  g.game()->setCounts({.finalScore = 400});
  g.game()->SendToQuan();
  EXPECT_EQ(noteTexts(*g.game()), std::vector<std::string>{note});
  g.frames(60);
  note = "saved to /data/share-400.png";
  g.game()->SendToFriendS();
  EXPECT_EQ(noteTexts(*g.game()), std::vector<std::string>{note}) << "the second share's note replaces the first";
  g.frames(framesFor(2.0) - 1);
  EXPECT_EQ(noteTexts(*g.game()).size(), 1u) << "still shown just before its 2 s";
  g.frames(2);
  EXPECT_TRUE(noteTexts(*g.game()).empty());
  EXPECT_EQ(g.game()->getChildByTag(game::kTagShareNote), nullptr) << "its backing strip goes with it";

  note.clear();
  g.game()->SendToQuan();
  EXPECT_EQ(g.game()->getChildByTag(game::kTagShareNote), nullptr);
  EXPECT_EQ(shares.calls.size(), 3u);
}

}  // namespace
}  // namespace pobbly
