// The script of the whole first-play guide (tests/scripts/first_play_guide.txt) run headless
// from a fresh installation: after each expected touch, the stored step and the guide's
// pictures on the scene's layer (what, where, z and tag), and what the guided props cost.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/menu/menu_constants.h"
#include "tests/desktop/headless_support.h"

namespace pobbly {
namespace {

using nlohmann::json;

// A node the step must show on the layer: `shows` is the start of what it shows (a pointer
// shows the frame of its set that is running).
struct Shown {
  std::string shows;
  float x, y;
  int z;
  int tag = -1;
};

bool matches(const json& node, const Shown& s) {
  return node.value("shows", "").rfind(s.shows, 0) == 0 && node["position"] == json({s.x, s.y}) && node["z"] == s.z &&
         node["tag"] == s.tag;
}

std::string describe(const json& nodes) {
  std::string out;
  for (const json& n : nodes)
    out += n.value("shows", n["class"].get<std::string>()) + " at " + n["position"].dump() + " z " + n["z"].dump() +
           " tag " + n["tag"].dump() + "\n";
  return out;
}

// The scene's one layer.
const json& layerOf(const json& dump) { return dump["scene"]["children"][0]; }

// The layer's children at z `fromZ` or above: in the game, the guide's pictures sit above the
// flying numbers and the praise (z 10000) and the guided board (10001).
json above(const json& layer, int fromZ) {
  json out = json::array();
  for (const json& c : layer["children"])
    if (c["z"].get<int>() >= fromZ) out.push_back(c);
  return out;
}

struct Expected {
  const char* dump;
  const char* layerClass;
  int step;
  int fromZ;                 // the guide's pictures are the layer's children from this z on
  std::vector<Shown> shown;  // exactly these, in any order
};

TEST(GuideScript, PlaysTheWholeGuideByTouchesAndEachStepShowsItsPictures) {
  TempDir dir;
  CommandLine cl = test::headless();
  cl.script = POBBLY_SOURCE_DIR "/tests/scripts/first_play_guide.txt";
  // The script leaves its dumps and pictures in the working folder.
  std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir.file(""));
  auto r = test::run(cl);
  std::filesystem::current_path(was);
  ASSERT_EQ(r.code, 0) << r.err;

  const Expected steps[] = {
      {"guide-0.json",
       "MainActivity",
       0,
       10000,
       {{"UI/yingying1.png", 240, 427, 10000},
        {"UI/dianjinewgame.png", 70, 427, 10001},
        {"button/new-btn.png", 245, 350, 10001},
        {"rightdown/", 120, 420, 10001}}},
      {"guide-1.json", "NewGameView", 1, 10002, {{"UI/dianjixiaochu.png", 380, 650, 10002, 107}}},
      {"guide-1-lone.json", "NewGameView", 1, 10002, {{"UI/dianjixiaochu.png", 380, 650, 10002, 107}}},
      {"guide-1-wait.json", "NewGameView", 1, 10002, {{"UI/dianjixiaochu.png", 380, 650, 10002, 107}}},
      {"guide-2.json",
       "NewGameView",
       2,
       10002,
       {{"button/buttond.png#200,0,", 60, 110, 10002, 108},
        {"down/", 100, 180, 10002, 110},
        {"UI/dianjiBomb.png", 150, 250, 10002, 109}}},
      {"guide-3.json",
       "NewGameView",
       3,
       10002,
       {{"down/", 240, 600, 10002, 110},
        {"button/buttond.png#", 60, 110, 10002, 100008},
        {"UI/Bombwenzi.png", 240, 650, 10002, 111}}},
      {"guide-4.json",
       "NewGameView",
       4,
       10002,
       {{"down/", 240, 180, 10002, 110},
        {"UI/Airwenzi.png", 240, 250, 10002, 113},
        {"button/buttond.png#", 205, 110, 10002, 112}}},
      {"guide-5.json",
       "NewGameView",
       5,
       10002,
       {{"down/", 380, 180, 10002, 110},
        {"button/buttond.png#", 345, 110, 10002, 115},
        {"UI/Icewenzi.png", 280, 450, 10002, 114}}},
      {"guide-6.json",
       "NewGameView",
       6,
       10002,
       {{"button/back.png", 55, 755, 10002},
        {"UI/backwenzi.png", 240, 600, 10002},
        {"leftup/", 100, 680, 10002},
        {"UI/daojvcishu.png", 240, 450, 10002}}},
      {"guide-7.json",
       "MainActivity",
       7,
       10000,
       {{"UI/yingying1.png", 240, 427, 10000, 112},
        {"UI/shezhiwenzi.png", 220, 250, 10000, 109},
        {"rightdown/", 320, 150, 10001, 110},
        {"button/shezhi1.png", 422, 61, 10001, 111}}},
      {"guide-20.json", "MainActivity", 20, 10000, {}},
  };
  std::map<std::string, json> dumps;
  for (const Expected& e : steps) {
    SCOPED_TRACE(e.dump);
    json d = test::readJson(dir.file(e.dump));
    dumps[e.dump] = d;
    EXPECT_EQ(d["settings"].value("jiaocheng", 0), e.step);
    const json& layer = layerOf(d);
    ASSERT_EQ(layer["class"], e.layerClass);
    json seen = above(layer, e.fromZ);
    EXPECT_EQ(seen.size(), e.shown.size()) << describe(seen);
    for (const Shown& s : e.shown) {
      bool found = std::any_of(seen.begin(), seen.end(), [&](const json& n) { return matches(n, s); });
      EXPECT_TRUE(found) << s.shows << " at " << s.x << ", " << s.y << " z " << s.z << " tag " << s.tag << "\nseen:\n"
                         << describe(seen);
    }
  }

  // Step 1: the board lies above the dark overlay, the hint's pointer is its child, and
  // neither a lone tile nor a minute of waiting changes anything.
  const json& first = layerOf(dumps["guide-1.json"]);
  json shade = above(first, 10000);
  EXPECT_TRUE(std::any_of(shade.begin(), shade.end(), [](const json& n) {
    return n.value("shows", "") == "UI/yingying1.png" && n["z"] == 10000;
  })) << describe(shade);
  EXPECT_TRUE(std::any_of(shade.begin(), shade.end(),
                          [](const json& n) { return n["class"] == "SpriteBatch" && n["z"] == 10001; }));
  json hint = above(first, 10002)[0];
  ASSERT_EQ(hint["children"].size(), 1u);
  EXPECT_TRUE(matches(hint["children"][0], {"leftdown/", -60, 50, 0}));
  EXPECT_EQ(dumps["guide-1-lone.json"]["board"]["rows"], dumps["guide-1.json"]["board"]["rows"]);
  EXPECT_EQ(dumps["guide-1-wait.json"]["board"]["riseCount"], 0);
  EXPECT_EQ(dumps["guide-1-wait.json"]["board"]["rows"], dumps["guide-1.json"]["board"]["rows"]);

  // The three guided props cost nothing; the ice keeps the board frozen.
  for (const char* key : {"BombCount", "AirCount", "FreezeCount"})
    EXPECT_EQ(dumps["guide-20.json"]["settings"].value(key, 10), 10) << key;
  EXPECT_EQ(dumps["guide-20.json"]["settings"]["daojv"], 6);
  EXPECT_EQ(dumps["guide-3.json"]["board"]["bombArmed"], 1);
  EXPECT_EQ(dumps["guide-6.json"]["board"]["frozen"], 1);
  // The guided game ended without a save.
  EXPECT_EQ(dumps["guide-20.json"]["settings"].value("CunDang", 0), 0);
  // The settings panel is open.
  const json& menu = layerOf(dumps["guide-20.json"]);
  EXPECT_TRUE(std::any_of(menu["children"].begin(), menu["children"].end(),
                          [](const json& n) { return n["tag"] == menu::kTagSettingsPanel; }));
}

}  // namespace
}  // namespace pobbly
