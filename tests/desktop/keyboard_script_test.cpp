// The program played by keys alone from a script (tests/scripts/keyboard_game.txt): a whole game
// and the menus' dialogs, recorded and played back to the same state; and the highlight as the
// pictures show it: the button's pressed look, the ring round a cell, gone once the mouse moves.
#include <gtest/gtest.h>

#include "engine/render/image_io.h"
#include "engine/render/renderer.h"
#include "host/desktop/tools/replay.h"
#include "tests/desktop/headless_support.h"

namespace pobbly {
namespace {

using Kind = Director::InputEvent::Kind;

TEST(KeyboardScript, AGameByKeysAloneGoesFromTheMenuToItsEndAndItsReplayPlaysBackExactly) {
  TempDir dir;
  CommandLine rec = test::headless();
  rec.script = std::string(POBBLY_SOURCE_DIR) + "/tests/scripts/keyboard_game.txt";
  rec.record = dir.file("keys.replay");
  rec.dump = dir.file("recorded.json");
  auto r = test::run(rec);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "") << "the exit box's leave ended the run";

  // The game was played and ended: pops scored, each prop used once, the name typed and
  // confirmed with Enter.
  nlohmann::json d = test::readJson(rec.dump);
  const auto& s = d["settings"];
  EXPECT_GT(s["maxNum"].get<int>(), 5000);
  EXPECT_EQ(s["Name"], "Kim");
  for (const char* prop : {"BombCount", "AirCount", "FreezeCount"}) EXPECT_EQ(s[prop], 9) << prop;

  // What was recorded is the keys (and the typed name), never a touch: the replay makes the
  // presses' touches again from the keys, as the run did.
  auto log = ReplayLog::load(rec.record, nullptr);
  ASSERT_TRUE(log);
  int keys = 0;
  for (const auto& in : log->input) {
    const Kind k = in.event.kind;
    EXPECT_TRUE(k == Kind::KeyDown || k == Kind::KeyUp || k == Kind::Text || k == Kind::Back) << k;
    keys += k == Kind::KeyDown;
  }
  EXPECT_GT(keys, 50);

  CommandLine play = test::headless();
  play.replay = rec.record;
  play.dump = dir.file("replayed.json");
  r = test::run(play);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(test::readText(play.dump), test::readText(rec.dump));
}

Color4 pixel(const Image& img, Vec2 design) {
  const int x = static_cast<int>(design.x), y = img.height - 1 - static_cast<int>(design.y);
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(KeyboardScript, TheHighlightShowsAsThePressedLookOnAButtonAndAsARingRoundACellUntilTheMouseMoves) {
  TempDir dir;
  CommandLine cl = test::headless();
  cl.script = dir.write("s.txt",
                        "clock 1700000000\nset jiaocheng int 20\nadvance 2.5\n"
                        "key tab\ndump " + dir.file("menu.json") + "\n"
                        "key enter\nadvance 3.5\nkey right up\n"
                        "screenshot " + dir.file("ring.png") + "\ndump " + dir.file("ring.json") + "\n"
                        "pointer\nscreenshot " + dir.file("gone.png") + "\ndump " + dir.file("gone.json") + "\n");
  auto r = test::run(cl);
  ASSERT_EQ(r.code, 0) << r.err;

  nlohmann::json menu = test::readJson(dir.file("menu.json"));
  EXPECT_EQ(menu["keyFocus"]["ring"], false) << "new game shows its own pressed look";
  EXPECT_NE(menu["scene"].dump().find("button/new-btn1.png"), std::string::npos);

  nlohmann::json ring = test::readJson(dir.file("ring.json"));
  ASSERT_TRUE(ring.contains("keyFocus"));
  EXPECT_EQ(ring["keyFocus"]["press"], nlohmann::json::parse("[108.0, 310.0]")) << "cell (1, 1)";
  EXPECT_EQ(ring["keyFocus"]["ring"], true);
  EXPECT_FALSE(test::readJson(dir.file("gone.json")).contains("keyFocus"));

  // The ring's light edge lies just inside the cell's box; without the highlight the board's own
  // picture is there.
  Image shown, gone;
  ASSERT_TRUE(loadImage(dir.file("ring.png"), shown));
  ASSERT_TRUE(loadImage(dir.file("gone.png"), gone));
  const auto& box = ring["keyFocus"]["box"];
  const Vec2 onEdge{box[0].get<float>() + 1, box[1].get<float>() + box[3].get<float>() / 2};
  const Color4 light{255, 236, 120, 255};
  EXPECT_EQ(pixel(shown, onEdge), light);
  EXPECT_NE(pixel(gone, onEdge), light);
}

}  // namespace
}  // namespace pobbly
