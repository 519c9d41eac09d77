// Text labels in a named font: Chinese text renders, sizes follow the text, fonts are shared
// and the font library survives many worlds.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/draw_context.h"
#include "engine/render/font_cache.h"
#include "engine/render/text_label.h"
#include "engine/render/texture.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::RecordingRenderer;
using test::TestWorld;

int inkedPixels(const Image& img) {
  int n = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) n += img.rgba[i] > 128;
  return n;
}

TEST(FontCache, HeiAndUnknownNamesMapToTheZenHeiFile) {
  FontCache fonts;
  EXPECT_EQ(fonts.fileFor("黑体"), FontCache::kDefaultFontFile);
  EXPECT_EQ(fonts.fileFor("Comic Sans"), FontCache::kDefaultFontFile);
  EXPECT_EQ(fonts.fileFor("/no/such/font.ttf"), FontCache::kDefaultFontFile);
  ASSERT_TRUE(std::filesystem::exists(FontCache::kDefaultFontFile)) << "fonts-wqy-zenhei is missing";
  FontFace* a = fonts.font("黑体", 30);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(fonts.font("Unknown", 30.2f), a) << "same file and pixel size: one open font";
  EXPECT_NE(fonts.font("黑体", 35), a);
  EXPECT_EQ(fonts.openFonts(), 2u);
}

TEST(TextLabel, ChineseTextRendersToAWhiteTextureOfItsSize) {
  TestWorld w;
  auto label = TextLabel::create(w.d(), "泡泡乐", "黑体", 30);
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->className(), "TextLabel");
  EXPECT_EQ(label->shows(), "泡泡乐");
  EXPECT_EQ(label->anchorPoint(), Vec2(0.5f, 0.5f));
  Texture* tex = label->texture();
  ASSERT_NE(tex, nullptr);
  ASSERT_NE(tex->pixels(), nullptr);
  EXPECT_EQ(label->contentSize(), tex->size());
  // Three glyphs of a 30 px CJK font: about 90 px wide, one line high.
  EXPECT_GE(tex->width(), 80);
  EXPECT_LE(tex->width(), 100);
  EXPECT_GE(tex->height(), 28);
  int inked = inkedPixels(*tex->pixels());
  EXPECT_GT(inked, 200) << "glyphs, not boxes of nothing";
  const float shortWidth = static_cast<float>(tex->width());

  // A longer text is wider; the same text, font and size share one picture.
  label->setString("泡泡乐泡泡乐");
  EXPECT_GT(label->contentSize().width, 1.8f * shortWidth);
  auto twin = TextLabel::create(w.d(), "泡泡乐泡泡乐", "黑体", 30);
  EXPECT_EQ(twin->texture(), label->texture());
  // An empty text has no picture and no size.
  label->setString("");
  EXPECT_EQ(label->texture(), nullptr);
  EXPECT_EQ(label->contentSize(), (Size{0, 0}));
}

TEST(TextLabel, ColourTintsTheDrawnQuadAndLinesStack) {
  TestWorld w;
  auto one = TextLabel::create(w.d(), "Jim", "黑体", 30);
  auto two = TextLabel::create(w.d(), "Jim\nJim", "黑体", 30);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_GT(two->contentSize().height, 1.8f * one->contentSize().height);
  one->setColor({255, 0, 0, 0});
  one->setOpacity(128);
  RecordingRenderer rec;
  {
    DrawContext dc(rec);
    one->visit(dc);
  }
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].vertices[0].color, (Color4{255, 0, 0, 128}));
}

TEST(TextLabel, EveryWorldKeepsItsFontsWhileOthersComeAndGo) {
  auto b = std::make_unique<TestWorld>();
  {
    TestWorld a;
    ASSERT_NE(TextLabel::create(a.d(), "一", "黑体", 20), nullptr);
    ASSERT_NE(TextLabel::create(b->d(), "二", "黑体", 20), nullptr);
  }
  // The first world stopped its use of SDL_ttf; the second still renders.
  auto again = TextLabel::create(b->d(), "三", "黑体", 24);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->texture(), nullptr);
  b.reset();
  TestWorld c;
  EXPECT_NE(TextLabel::create(c.d(), "四", "黑体", 20), nullptr) << "SDL_ttf starts again";
}

}  // namespace
}  // namespace pobbly
