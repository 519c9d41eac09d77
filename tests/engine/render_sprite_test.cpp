// Sprites, frames, sprite batches, number labels and nine-slice sprites, as they reach the
// renderer through the draw context.
#include <cmath>
#include <numbers>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/backend/headless/software_renderer.h"
#include "engine/render/draw_context.h"
#include "engine/render/label_atlas.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::makeImage;
using test::pixelAt;
using test::RecordingRenderer;
using test::TempDir;
using test::TestWorld;
using test::writeSolid;

constexpr int kCell = 70;

// Cell n of the 5 x 4 sheet is filled with this colour.
Color4 cellColour(int n) {
  // For n up to 19 these stay within a byte: red runs from 5 to 195, green from 250 down to 60. No
  // two cells share a colour; cell 13 is (135, 120, 200).
  return {static_cast<uint8_t>(10 * n + 5), static_cast<uint8_t>(250 - 10 * n), static_cast<uint8_t>(n % 2 ? 200 : 40), 255};
}

// A 350 x 280 sheet of 70 x 70 cells, registered as frames "0".."19" the way the board does.
void addSheet(TestWorld& w, const TempDir& dir) {
  // Integer division finds the cell of a pixel: (100, 150) is in column 1 of row 2, so cell 11.
  // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
  // void.
  ASSERT_TRUE(savePng(makeImage(350, 280, [](int x, int y) { return cellColour(y / kCell * 5 + x / kCell); }),
                      dir.file("sheet.png")));
  auto sheet = w.d().textures().get("sheet.png");
  ASSERT_NE(sheet, nullptr);
  for (int n = 0; n < 20; ++n) {
    // Cell 13 is column 3 of row 2, so its rectangle starts at (210, 140), counted in pixels from
    // the sheet's top left.
    Rect r{{float(kCell * (n % 5)), float(kCell * (n / 5))}, {float(kCell), float(kCell)}};
    // The name is given twice: as the key the frame is found by, and to the frame itself, from
    // where a sprite's shows() can report it, as in "frame:13".
    w.d().spriteFrames().add(std::to_string(n), SpriteFrame::cut(sheet, r, std::to_string(n)));
  }
}

void expectNear(Vec2 got, Vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// Each factory reports a missing picture or frame by returning null.
TEST(Sprite, MissingPicturesOrFramesGiveNothingAndAddNoChild) {
  TempDir dir;
  TestWorld w(dir.str());
  auto parent = Node::create(w.d());
  EXPECT_EQ(Sprite::create(w.d(), "UI/none.png"), nullptr);
  EXPECT_EQ(Sprite::createWithRect(w.d(), "UI/none.png", {{0, 0}, {10, 10}}), nullptr);
  EXPECT_EQ(Sprite::createWithFrameName(w.d(), "none"), nullptr);
  EXPECT_EQ(Sprite::createWithFrame(w.d(), nullptr), nullptr);
  EXPECT_EQ(SpriteBatch::create(w.d(), "UI/none.png", 10), nullptr);
  EXPECT_EQ(LabelAtlas::create(w.d(), "12", "UI/none.png", 28, 49, '0'), nullptr);
  EXPECT_EQ(Scale9Sprite::create(w.d(), "UI/none.png", {}), nullptr);
  // A null child is ignored, so the result of a factory can be handed straight to addChild without
  // a check.
  parent->addChild(Sprite::create(w.d(), "UI/none.png"));
  EXPECT_TRUE(parent->children().empty());
}

TEST(Sprite, SizeAnchorAndWhatItShows) {
  TempDir dir;
  TestWorld w(dir.str());
  addSheet(w, dir);
  // What a sprite shows is reported in three forms: the file alone for a whole picture, the file
  // with "#x,y,width,height" for a part of it, and "frame:" with the name for a frame.
  struct Case {
    std::shared_ptr<Sprite> sprite;
    Size size;
    std::string shows;
  } cases[] = {
      {Sprite::create(w.d(), "sheet.png"), {350, 280}, "sheet.png"},
      {Sprite::createWithRect(w.d(), "sheet.png", {{70, 140}, {35, 70}}), {35, 70}, "sheet.png#70,140,35,70"},
      {Sprite::createWithFrameName(w.d(), "13"), {70, 70}, "frame:13"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.sprite, nullptr) << c.shows;
    EXPECT_EQ(c.sprite->contentSize(), c.size) << c.shows;
    EXPECT_EQ(c.sprite->anchorPoint(), Vec2(0.5f, 0.5f)) << c.shows;
    EXPECT_EQ(c.sprite->shows(), c.shows);
    EXPECT_STREQ(c.sprite->className(), "Sprite");
  }
  // Changing the frame changes the size and what it shows.
  auto s = cases[0].sprite;
  // s is the sprite of the first case, which showed the whole 350 x 280 sheet until now, so both
  // its size and its text have to change.
  s->setDisplayFrame(w.d().spriteFrames().get("2"));
  EXPECT_EQ(s->contentSize(), (Size{70, 70}));
  EXPECT_EQ(s->shows(), "frame:2");
}

// Frame n of the sheet is the 70 x 70 cell at (70 (n % 5), 70 (n / 5)): its texture
// coordinates, and the colour that actually lands on screen in the middle of the sprite.
TEST(Sprite, FrameNumberNShowsItsCellOfTheSheet) {
  TempDir dir;
  TestWorld w(dir.str());
  addSheet(w, dir);
  SoftwareRenderTarget target;
  ASSERT_TRUE(target.valid());
  // The first and the last cell, the end of the first row, and two cells inside: together they
  // touch all four rows, so a mix-up of rows and columns would show.
  for (int n : {0, 4, 7, 13, 19}) {
    auto s = Sprite::createWithFrameName(w.d(), std::to_string(n));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->textureRect().origin, Vec2(float(kCell * (n % 5)), float(kCell * (n / 5))));

    RecordingRenderer rec;
    {
      DrawContext dc(rec);
      s->visit(dc);
    }
    ASSERT_EQ(rec.draws.size(), 1u);
    const auto& v = rec.draws[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // Bottom-left corner shows the cell's bottom row; top-right its top row.
    EXPECT_FLOAT_EQ(v[0].u, kCell * (n % 5) / 350.0f) << n;
    // v counts down from the top of the sheet while the sprite's y goes up, so the bottom corner
    // has the larger v. For frame 13 v runs from 210 / 280 = 0.75 at the bottom to 140 / 280 = 0.5
    // at the top.
    EXPECT_FLOAT_EQ(v[0].v, kCell * (n / 5 + 1) / 280.0f) << n;
    EXPECT_FLOAT_EQ(v[2].u, kCell * (n % 5 + 1) / 350.0f) << n;
    EXPECT_FLOAT_EQ(v[2].v, kCell * (n / 5) / 280.0f) << n;

    // The sprite is anchored at its centre, so this point is the middle of the cell, 35 pixels
    // away from the neighbouring colours.
    s->setPosition(240, 427);
    Renderer& r = target.renderer();
    r.beginFrame({0, 0, 0, 255});
    {
      // The context must be gone before endFrame: its destructor sends the quads still waiting.
      DrawContext dc(r);
      s->visit(dc);
    }
    r.endFrame();
    Image frame;
    ASSERT_TRUE(r.readPixels(frame));
    // Rows of the image count from the top and world y from the bottom, so y is turned over within
    // the height of 854.
    EXPECT_EQ(pixelAt(frame, 240, 854 - 427), cellColour(n)) << n;
  }
}

// Corners of a 70 x 35 sprite anchored at (0.25, 0.75), scaled 0.9, turned 20 degrees
// clockwise, at (30, 40) in a parent at (100, 200).
TEST(DrawContext, QuadCornersFollowAnchorScaleRotationAndParent) {
  TempDir dir;
  TestWorld w(dir.str());
  addSheet(w, dir);
  auto parent = Node::create(w.d());
  parent->setPosition(100, 200);
  // Unequal sides, an anchor off the centre and an offset parent: swapped axes or a transform
  // applied in the wrong order would move the corners.
  auto s = Sprite::createWithRect(w.d(), "sheet.png", {{0, 0}, {70, 35}});
  s->setAnchorPoint({0.25f, 0.75f});
  s->setScale(0.9f);
  s->setRotation(20);
  s->setPosition(30, 40);
  parent->addChild(s);

  RecordingRenderer rec;
  {
    DrawContext dc(rec);
    parent->visit(dc);
  }
  ASSERT_EQ(rec.draws.size(), 1u);
  const auto& v = rec.draws[0].vertices;
  ASSERT_EQ(v.size(), 6u);

  const double th = 20 * std::numbers::pi / 180;
  auto world = [&](double x, double y) {
    // The same steps worked by hand: take the offset from the anchor, which lies at (17.5, 26.25)
    // in the sprite, scale it, turn it, then add 100 + 30 and 200 + 40. The bottom left is offset
    // by (-15.75, -23.625) after scaling and lands near (107.12, 223.19).
    double lx = 0.9 * (x - 0.25 * 70), ly = 0.9 * (y - 0.75 * 35);
    // Clockwise turn in a y-up frame.
    return Vec2(float(130 + lx * std::cos(th) + ly * std::sin(th)),
                float(240 - lx * std::sin(th) + ly * std::cos(th)));
  };
  Vec2 bl = world(0, 0), br = world(70, 0), tr = world(70, 35), tl = world(0, 35);
  // The order of the six vertices is fixed: bottom left, bottom right, top right, then bottom
  // left, top right, top left. Other tests here rely on it when they read index 0 as the bottom
  // left and index 2 as the top right.
  expectNear(v[0].pos, bl, "bottom left");
  expectNear(v[1].pos, br, "bottom right");
  expectNear(v[2].pos, tr, "top right");
  expectNear(v[3].pos, bl, "bottom left again");
  expectNear(v[4].pos, tr, "top right again");
  expectNear(v[5].pos, tl, "top left");
  // The anchor lands on the position.
  expectNear(parent->convertToWorldSpace({0, 0}) + Vec2(30, 40), world(0.25 * 70, 0.75 * 35), "anchor");
}

TEST(DrawContext, OpacityTintAndGlobalAlphaReachTheVertices) {
  TempDir dir;
  TestWorld w(dir.str());
  addSheet(w, dir);
  auto parent = Node::create(w.d());
  parent->setOpacity(128);
  auto s = Sprite::createWithFrameName(w.d(), "0");
  s->setOpacity(200);
  // The alpha of 7 is there to be ignored: a tint sets red, green and blue, and transparency comes
  // from the opacities alone.
  s->setColor({10, 20, 30, 7});
  parent->addChild(s);
  RecordingRenderer rec;
  {
    DrawContext dc(rec);
    dc.setGlobalAlpha(0.5f);
    parent->visit(dc);
  }
  ASSERT_EQ(rec.draws.size(), 1u);
  // 200 * 128 / 255 = 100, halved by the global alpha.
  for (const Vertex& v : rec.draws[0].vertices) EXPECT_EQ(v.color, (Color4{10, 20, 30, 50}));

  // A sprite that is fully transparent or hidden draws nothing.
  s->setOpacity(0);
  auto hidden = Sprite::createWithFrameName(w.d(), "1");
  hidden->setVisible(false);
  parent->addChild(hidden);
  RecordingRenderer none;
  {
    // No global alpha is set on this context, so the empty result is owed to the two sprites
    // themselves.
    DrawContext dc(none);
    parent->visit(dc);
  }
  EXPECT_TRUE(none.draws.empty());
}

TEST(DrawContext, SameTextureAndBlendBatchIntoOneCall) {
  TempDir dir;
  TestWorld w(dir.str());
  addSheet(w, dir);
  writeSolid(dir, "other.png", 4, 4);
  auto sheet = w.d().textures().get("sheet.png");
  auto other = w.d().textures().get("other.png");

  // A call can hold only neighbouring quads with the same texture and blend. Sheet, other, sheet
  // therefore takes three calls: joining the two sheet quads would change which picture covers
  // which. A null texture means plain colour and counts as a texture of its own.
  struct Case {
    const char* name;
    std::vector<std::pair<Texture*, BlendMode>> quads;
    size_t calls;
  } cases[] = {
      {"two of one texture", {{sheet.get(), BlendMode::Alpha}, {sheet.get(), BlendMode::Alpha}}, 1},
      {"another texture between",
       {{sheet.get(), BlendMode::Alpha}, {other.get(), BlendMode::Alpha}, {sheet.get(), BlendMode::Alpha}}, 3},
      {"another blend", {{sheet.get(), BlendMode::Alpha}, {sheet.get(), BlendMode::Additive}}, 2},
      {"solid colour after a texture", {{sheet.get(), BlendMode::Alpha}, {nullptr, BlendMode::Alpha}}, 2},
  };
  for (const auto& c : cases) {
    // Each case draws on a fresh surface, which may reuse the last one's address.
    w.d().textures().forgetHandles();
    RecordingRenderer rec;
    {
      DrawContext dc(rec);
      for (auto [tex, blend] : c.quads) dc.drawQuad(tex, {{0, 0}, {4, 4}}, {4, 4}, {}, blend);
    }
    EXPECT_EQ(rec.draws.size(), c.calls) << c.name;
    // Fewer calls must not mean fewer quads, so the vertices of all calls are added up.
    size_t vertices = 0;
    for (auto& d : rec.draws) vertices += d.vertices.size();
    EXPECT_EQ(vertices, 6 * c.quads.size()) << c.name;
  }

  // Tiles in a sprite batch reach the renderer as one call with all their quads.
  auto batch = SpriteBatch::create(w.d(), "sheet.png", 72);
  ASSERT_NE(batch, nullptr);
  EXPECT_STREQ(batch->className(), "SpriteBatch");
  // The tiles are different frames cut from the batch's own sheet. They differ only in texture
  // coordinates, so five tiles give one call of 5 * 6 = 30 vertices.
  for (int n = 0; n < 5; ++n) batch->addChild(Sprite::createWithFrameName(w.d(), std::to_string(n)), 0, n);
  w.d().textures().forgetHandles();
  RecordingRenderer rec;
  {
    DrawContext dc(rec);
    batch->visit(dc);
  }
  ASSERT_EQ(rec.draws.size(), 1u);
  EXPECT_EQ(rec.draws[0].vertices.size(), 30u);
  EXPECT_EQ(rec.draws[0].texture, sheet->handle(rec));
}

TEST(DrawContext, ClipAndTexturesThatCannotBeHad) {
  RecordingRenderer rec;
  TempDir dir;
  TextureCache cache(dir.str());
  writeSolid(dir, "gone.png", 2, 2);
  auto gone = cache.get("gone.png");
  EXPECT_NE(gone->handle(rec), 0u);  // uploaded once (a PNG is decoded when first drawn)
  // The uploaded texture can still be drawn without its file. Only once the handle is forgotten
  // does the missing file matter, as there is nothing left to upload again.
  std::filesystem::remove(dir.file("gone.png"));
  {
    DrawContext dc(rec);
    dc.drawQuad(nullptr, {}, {1, 1}, {});
    Rect clip{{0, 0}, {10, 10}};
    // The quad before this is still waiting in the batch and has to be sent first, or the new clip
    // would cut it too. That gives the order draw, clip, draw, noclip. The clip goes by pointer,
    // with null for none.
    dc.setClip(&clip);
    dc.drawQuad(nullptr, {}, {1, 1}, {});
    dc.setClip(nullptr);
    // The surface is lost and the file is gone: nothing to draw.
    cache.forgetHandles();
    dc.drawQuad(gone.get(), {{0, 0}, {2, 2}}, {2, 2}, {});
    // Both plain quads have been sent by the clip changes; the quad whose texture cannot be had
    // adds no call.
    EXPECT_EQ(dc.drawCalls(), 2u);
  }
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"draw", "clip", "draw", "noclip"}));
}

TEST(LabelAtlas, DigitsPickTheirCellsLeftToRight) {
  TempDir dir;
  TestWorld w(dir.str());
  writeSolid(dir, "digits.png", 280, 49);
  // The strip holds 280 / 28 = 10 cells and its first cell is '0', so a character's cell is its
  // distance from '0'.
  auto label = LabelAtlas::create(w.d(), "4000", "digits.png", 28, 49, '0');
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->contentSize(), (Size{112, 49}));
  EXPECT_EQ(label->anchorPoint(), Vec2(0, 0));
  EXPECT_EQ(label->cells(), (std::vector<int>{4, 0, 0, 0}));
  EXPECT_EQ(label->shows(), "4000");
  EXPECT_STREQ(label->className(), "LabelAtlas");

  RecordingRenderer rec;
  {
    DrawContext dc(rec);
    label->visit(dc);
  }
  ASSERT_EQ(rec.draws.size(), 1u);
  const auto& v = rec.draws[0].vertices;
  ASSERT_EQ(v.size(), 24u);
  const int cells[] = {4, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // Six vertices for each digit. The leading '4' takes u from 112 / 280 = 0.4 to 140 / 280 =
    // 0.5.
    const Vertex& bl = v[6 * i];
    const Vertex& tr = v[6 * i + 2];
    EXPECT_FLOAT_EQ(bl.pos.x, 28.0f * i) << i;
    EXPECT_FLOAT_EQ(tr.pos.x, 28.0f * (i + 1)) << i;
    EXPECT_FLOAT_EQ(tr.pos.y, 49) << i;
    EXPECT_FLOAT_EQ(bl.u, 28.0f * cells[i] / 280) << i;
    EXPECT_FLOAT_EQ(tr.u, 28.0f * (cells[i] + 1) / 280) << i;
  }

  // The x has no cell and is marked -1, yet it still takes up its width: 3 * 28 = 84.
  label->setString("9x7");
  EXPECT_EQ(label->contentSize(), (Size{84, 49}));
  EXPECT_EQ(label->cells(), (std::vector<int>{9, -1, 7})) << "characters outside the strip are gaps";
  RecordingRenderer rec2;
  {
    DrawContext dc(rec2);
    label->visit(dc);
  }
  ASSERT_EQ(rec2.draws.size(), 1u);
  ASSERT_EQ(rec2.draws[0].vertices.size(), 12u);
  // Vertex 6 is the first of the second quad. The gap draws no quad, so that quad is the 7, in the
  // third place at 2 * 28.
  EXPECT_FLOAT_EQ(rec2.draws[0].vertices[6].pos.x, 56) << "the 7 keeps its place after the gap";
}

TEST(Scale9Sprite, CornersKeepTheirSizeAndTheMiddleStretches) {
  TempDir dir;
  TestWorld w(dir.str());
  writeSolid(dir, "box.png", 30, 30);
  // The rectangle is the stretching middle of the 30 x 30 picture, which leaves a border of 10 on
  // every side.
  auto box = Scale9Sprite::create(w.d(), "box.png", {{10, 10}, {10, 10}});
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->contentSize(), (Size{30, 30}));
  // With the anchor in the corner the vertex positions are distances from the box's lower left, so
  // the edges can be read off directly.
  box->setAnchorPoint({0, 0});

  // Neighbouring pieces share their edges. Sets drop the repeats and sort the rest, leaving just
  // the lines where the box is cut; whole numbers make the exact comparison of floats sound.
  auto edges = [&](Size preferred) {
    box->setPreferredSize(preferred);
    RecordingRenderer rec;
    {
      DrawContext dc(rec);
      box->visit(dc);
    }
    std::set<float> xs, ys;
    size_t quads = 0;
    for (auto& d : rec.draws) {
      quads += d.vertices.size() / 6;
      for (auto& v : d.vertices) xs.insert(v.pos.x), ys.insert(v.pos.y);
    }
    return std::make_tuple(quads, std::vector<float>(xs.begin(), xs.end()),
                           std::vector<float>(ys.begin(), ys.end()));
  };
  // Three columns by three rows. The borders keep their 10, so the inner cuts are at 100 - 10 = 90
  // and 50 - 10 = 40.
  auto [quads, xs, ys] = edges({100, 50});
  EXPECT_EQ(quads, 9u);
  EXPECT_EQ(xs, (std::vector<float>{0, 10, 90, 100}));
  EXPECT_EQ(ys, (std::vector<float>{0, 10, 40, 50}));

  // Smaller than its corners: they shrink to share the space and the middle is gone.
  auto [q2, xs2, ys2] = edges({12, 12});
  // Two borders of 10 do not fit in 12, so each gets 6. Nothing is left between them, and the
  // pieces with no width or height are not drawn: only the four corners remain.
  EXPECT_EQ(q2, 4u);
  EXPECT_EQ(xs2, (std::vector<float>{0, 6, 12}));
  EXPECT_EQ(ys2, (std::vector<float>{0, 6, 12}));
}

}  // namespace
}  // namespace pobbly
