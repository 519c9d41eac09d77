// Decoding pictures and the texture cache: what is decoded, cached, uploaded, dropped and
// uploaded again after the drawing surface is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/render/image_io.h"
#include "engine/render/image_size.h"
#include "engine/render/texture.h"
#include "tests/engine/render_test_support.h"

namespace pobbly {
namespace {

using test::makeImage;
using test::pixelAt;
using test::RecordingRenderer;
using test::TempDir;

// A 3 x 2 picture with a different colour and alpha in every pixel.
Color4 probe(int x, int y) {
  // No two pixels of a 3 x 2 picture are alike, so swapped rows or columns show up: pixel (2, 1)
  // is 90, 120, 17, 135. Larger pictures wrap some values, such as alpha at (4, 4), where -25 is
  // stored as 231; no test compares pixels of those.
  return {static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(100 * y + 20),
          static_cast<uint8_t>(7 * x + 3 * y), static_cast<uint8_t>(255 - 50 * x - 20 * y)};
}

TEST(ImageIo, PngRoundTripKeepsSizeAndEveryPixelTopRowFirst) {
  TempDir dir;
  ASSERT_TRUE(savePng(makeImage(3, 2, probe), dir.file("p.png")));
  Image img;
  std::string error;
  ASSERT_TRUE(loadImage(dir.file("p.png"), img, &error)) << error;
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  ASSERT_EQ(img.rgba.size(), 3u * 2 * 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixelAt(img, x, y), probe(x, y)) << x << "," << y;
}

TEST(ImageIo, MissingAndUndecodableFilesFailWithAReasonAndAnEmptyImage) {
  TempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // file before loadImage opens it.
  std::ofstream(dir.file("text.png")) << "not a picture";
  for (const char* name : {"absent.png", "text.png"}) {
    // Starts with a pixel in it, so that the empty check below proves a failed load clears what
    // the caller passed in.
    Image img = makeImage(1, 1, probe);
    std::string error;
    EXPECT_FALSE(loadImage(dir.file(name), img, &error)) << name;
    EXPECT_TRUE(img.empty()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  EXPECT_FALSE(savePng(Image{}, dir.file("empty.png")));
}

// Pictures at the bound decode; one pixel past it on either side is refused from the header,
// with the sizes said, and the texture cache gives no texture for it.
TEST(ImageIo, PicturesOverTheSizeBoundAreRefusedFromTheirHeaderBeforeDecoding) {
  TempDir dir;
  const Image small = makeImage(3, 2, probe);
  ASSERT_TRUE(savePng(small, dir.file("p.png")));
  std::ifstream in(dir.file("p.png"), std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto withSize = [&](const std::string& name, uint32_t w, uint32_t h) {
    std::string bytes = png;
    for (int i = 0; i < 4; ++i) {
      bytes[16 + i] = static_cast<char>(w >> (24 - 8 * i));
      bytes[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
  };
  struct Case {
    uint32_t w, h;
    bool allowed;
  } cases[] = {{kMaxPictureWidth, kMaxPictureHeight, true},
               {kMaxPictureWidth + 1, 2, false},
               {3, kMaxPictureHeight + 1, false},
               {0x7fffffff, 0x7fffffff, false}};
  TextureCache cache(dir.str());
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "s" + std::to_string(n++) + ".png";
    const std::string file = withSize(name, c.w, c.h);
    std::string why;
    EXPECT_EQ(pictureSizeAllowed(file, &why), c.allowed) << c.w << " x " << c.h;
    EXPECT_EQ(cache.get(name) != nullptr, c.allowed) << c.w << " x " << c.h;
    if (c.allowed) continue;
    EXPECT_EQ(why, std::to_string(c.w) + " x " + std::to_string(c.h) + " pixels, over the 2000 x 5680 this program reads");
    Image img;
    std::string error;
    EXPECT_FALSE(loadImage(file, img, &error));
    EXPECT_EQ(error, file + ": " + why);
  }
}

// The bound is four times the packs' largest picture on each side.
TEST(ImageIo, TheSizeBoundIsFourTimesThePacksLargestPicture) {
  int w = 0, h = 0;
  for (const char* pack : {POBBLY_DEFAULT_ASSETS, POBBLY_DEFAULT_ASSETS "-en"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pack)) {
      int pw = 0, ph = 0;
      if (entry.path().extension() == ".png" && readPngSize(entry.path().string(), pw, ph)) {
        w = std::max(w, pw);
        h = std::max(h, ph);
      }
    }
  EXPECT_EQ(4 * w, kMaxPictureWidth);
  EXPECT_EQ(4 * h, kMaxPictureHeight);
}

TEST(TextureCache, OneTexturePerPathAndNothingForMissingOrBrokenFiles) {
  TempDir dir;
  ASSERT_TRUE(savePng(makeImage(3, 2, probe), dir.file("p.png")));
  std::ofstream(dir.file("broken.png")) << "garbage";
  TextureCache cache(dir.str());
  auto a = cache.get("p.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cache.get("p.png"), a);
  EXPECT_EQ(a->path(), "p.png");
  EXPECT_EQ(a->width(), 3);
  EXPECT_EQ(a->height(), 2);
  EXPECT_EQ(cache.get("missing.png"), nullptr);
  EXPECT_EQ(cache.get("broken.png"), nullptr);
  // The two failed lookups add nothing to the count: p.png is the one entry.
  EXPECT_EQ(cache.size(), 1u);
  // Absolute paths bypass the root.
  EXPECT_NE(TextureCache("/nowhere").get(dir.file("p.png")), nullptr);
  // A file that appears after a miss is found.
  ASSERT_TRUE(savePng(makeImage(1, 1, probe), dir.file("late.png")));
  EXPECT_NE(cache.get("late.png"), nullptr);
}

TEST(TextureCache, FilePixelsAreDroppedAfterUploadAndDecodedAgainWhenTheSurfaceIsLost) {
  TempDir dir;
  ASSERT_TRUE(savePng(makeImage(3, 2, probe), dir.file("p.png")));
  TextureCache cache(dir.str());
  RecordingRenderer r;
  auto tex = cache.get("p.png");
  EXPECT_EQ(tex->state(), TextureState::Waiting);
  EXPECT_EQ(tex->pixels(), nullptr) << "a PNG is decoded when first drawn";
  EXPECT_EQ(tex->width(), 3) << "its size read from its header";
  EXPECT_EQ(tex->height(), 2);
  TextureHandle h = tex->handle(r);
  ASSERT_EQ(r.uploads.size(), 1u);
  EXPECT_EQ(pixelAt(r.uploads[0], 2, 1), probe(2, 1));
  EXPECT_NE(h, 0u);
  EXPECT_EQ(tex->handle(r), h) << "uploaded once";
  EXPECT_EQ(r.uploads.size(), 1u);
  EXPECT_EQ(tex->state(), TextureState::Uploaded);
  EXPECT_EQ(tex->pixels(), nullptr) << "the file can give them again";

  cache.forgetHandles();
  EXPECT_EQ(tex->state(), TextureState::Waiting);
  TextureHandle again = tex->handle(r);
  EXPECT_NE(again, h);
  ASSERT_EQ(r.uploads.size(), 2u);
  EXPECT_EQ(pixelAt(r.uploads[1], 2, 1), probe(2, 1)) << "decoded from the file again";
  EXPECT_TRUE(r.destroyed.empty()) << "handles of a lost surface are not destroyed";
}

// Pictures made but not drawn yet are decoded and uploaded ahead, a few at a time, when the
// window has time; a PNG whose header reads but whose pixels do not decode draws nothing and is
// not tried again.
TEST(TextureCache, PicturesNotDrawnYetAreUploadedAheadAndBrokenOnesSkipped) {
  TempDir dir;
  ASSERT_TRUE(savePng(makeImage(3, 2, probe), dir.file("a.png")));
  ASSERT_TRUE(savePng(makeImage(4, 4, probe), dir.file("b.png")));
  ASSERT_TRUE(savePng(makeImage(5, 5, probe), dir.file("cut.png")));
  std::filesystem::resize_file(dir.file("cut.png"), 40);  // the header, then nothing
  TextureCache cache(dir.str());
  RecordingRenderer r;
  auto a = cache.get("a.png"), b = cache.get("b.png"), cut = cache.get("cut.png");
  ASSERT_TRUE(a && b && cut);
  EXPECT_EQ(cut->width(), 5);
  a->handle(r);  // drawn already
  ASSERT_EQ(r.uploads.size(), 1u);
  EXPECT_EQ(cache.uploadWaiting(r, 1), 1u);
  EXPECT_EQ(b->state(), TextureState::Uploaded) << "the next one waiting, in path order";
  EXPECT_EQ(cut->state(), TextureState::Waiting);
  EXPECT_EQ(cache.uploadWaiting(r, 5), 1u) << "the cut one is tried";
  EXPECT_EQ(cut->state(), TextureState::Undecodable);
  EXPECT_EQ(cut->handle(r), 0u);
  EXPECT_EQ(cache.uploadWaiting(r, 5), 0u) << "nothing left to do";
  EXPECT_EQ(r.uploads.size(), 2u);
}

// Pictures decoded ahead on threads of their own draw with the pixels decoded there; one whose
// pixels do not decode draws nothing, as when decoded at the draw; a missing one makes nothing.
TEST(TextureCache, PicturesDecodedAheadDrawWithThePixelsDecodedThere) {
  TempDir dir;
  ASSERT_TRUE(savePng(makeImage(3, 2, probe), dir.file("a.png")));
  ASSERT_TRUE(savePng(makeImage(5, 5, probe), dir.file("cut.png")));
  std::filesystem::resize_file(dir.file("cut.png"), 40);  // the header, then nothing
  TextureCache cache(dir.str());
  RecordingRenderer r;
  cache.decodeAhead({"a.png", "cut.png", "missing.png"});
  auto a = cache.find("a.png"), cut = cache.find("cut.png");
  ASSERT_TRUE(a && cut) << "made by decodeAhead";
  EXPECT_EQ(cache.find("missing.png"), nullptr);
  EXPECT_EQ(a->state(), TextureState::DecodingAhead);
  EXPECT_EQ(a->pixels(), nullptr) << "the thread's pixels are the draw's to take";
  EXPECT_NE(a->handle(r), 0u);  // waits for its thread
  EXPECT_EQ(a->state(), TextureState::Uploaded);
  ASSERT_EQ(r.uploads.size(), 1u);
  EXPECT_EQ(r.uploads[0].width, 3);
  EXPECT_EQ(pixelAt(r.uploads[0], 2, 1), probe(2, 1));
  EXPECT_EQ(cut->handle(r), 0u);
  EXPECT_EQ(cut->state(), TextureState::Undecodable);
  EXPECT_EQ(r.uploads.size(), 1u);
  a->decodeAhead();  // drawn already: nothing to decode
  EXPECT_EQ(a->state(), TextureState::Uploaded);
}

TEST(TextureCache, GeneratedPicturesKeepTheirPixelsAndLiveOnlyWhileHeld) {
  TextureCache cache("");
  RecordingRenderer r;
  auto tex = cache.fromImage("text:hello", makeImage(3, 2, probe));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(cache.find("text:hello"), tex);
  EXPECT_EQ(tex->state(), TextureState::Decoded);
  tex->handle(r);
  ASSERT_NE(tex->pixels(), nullptr) << "no file to decode again";
  cache.forgetHandles();
  EXPECT_EQ(tex->state(), TextureState::Decoded);
  tex->handle(r);
  ASSERT_EQ(r.uploads.size(), 2u);
  EXPECT_EQ(pixelAt(r.uploads[1], 1, 1), probe(1, 1));
  tex.reset();
  EXPECT_EQ(cache.find("text:hello"), nullptr);
  EXPECT_EQ(cache.fromImage("empty", Image{}), nullptr);
}

TEST(TextureCache, DeadTexturesReleaseTheirHandlesOnTheNextUploadToTheirRenderer) {
  TextureCache cache("");
  RecordingRenderer r;
  auto a = cache.fromImage("a", makeImage(1, 1, probe));
  TextureHandle ha = a->handle(r);
  a.reset();
  EXPECT_TRUE(r.destroyed.empty()) << "the renderer might be gone: nothing is destroyed at once";
  auto b = cache.fromImage("b", makeImage(1, 1, probe));
  // This upload is the point at which the handle of the dead texture a is released.
  b->handle(r);
  EXPECT_EQ(r.destroyed, std::vector<TextureHandle>{ha});

  // After the surface is lost the dead handle means nothing and is not destroyed.
  TextureHandle hb = b->handle(r);
  b.reset();
  // Has to come between the death of b and the upload of c; without it that upload would destroy
  // hb, as the upload of b destroyed ha.
  cache.forgetHandles();
  auto c = cache.fromImage("c", makeImage(1, 1, probe));
  c->handle(r);
  // Counts hb alone, because ha is already in the list from the first half.
  EXPECT_EQ(std::count(r.destroyed.begin(), r.destroyed.end(), hb), 0);
}

TEST(TextureCache, DrawingWithAnotherRendererUploadsAgain) {
  TextureCache cache("");
  RecordingRenderer first, second;
  auto tex = cache.fromImage("t", makeImage(2, 2, probe));
  tex->handle(first);
  // A handle belongs to the renderer it was made for, so this call cannot reuse the first one and
  // uploads the kept pixels again.
  tex->handle(second);
  EXPECT_EQ(first.uploads.size(), 1u);
  EXPECT_EQ(second.uploads.size(), 1u);
}

}  // namespace
}  // namespace pobbly
