// The frame keeping both renderers share, with a stand-in output whose reads can fail.
#include "engine/render/frame_keeper.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pobbly {
namespace {

// An output that holds one colour (its first byte) and can be made unreadable.
struct Output {
  uint8_t shade = 0;
  bool readable = true;
  int reads = 0;
  bool operator()(Image& out) {
    ++reads;
    if (!readable) return false;
    out = Image{1, 1, {shade, 0, 0, 255}};
    return true;
  }
};

uint8_t shadeOf(const Image& img) { return img.rgba.empty() ? 0 : img.rgba[0]; }

void drawFrame(FrameKeeper& k, Output& output, uint8_t shade) {
  k.begun();
  output.shade = shade;
  k.ended(output);
}

TEST(FrameKeeper, AKeptFrameOutlivesTheShowingAndTheNextFrameAndAnUnreadableOne) {
  FrameKeeper k(true);
  Output output;
  Image img;
  EXPECT_FALSE(k.read(img, output)) << "nothing finished yet";
  drawFrame(k, output, 10);
  k.shown();
  k.begun();  // the next frame, being drawn over an output that no longer holds frame 10
  output.shade = 99;
  ASSERT_TRUE(k.read(img, output));
  EXPECT_EQ(shadeOf(img), 10);
  output.readable = false;
  k.ended(output);
  ASSERT_TRUE(k.read(img, output));
  EXPECT_EQ(shadeOf(img), 10) << "a frame that could not be read leaves the one before";
  const int reads = output.reads;
  k.read(img, output);
  EXPECT_EQ(output.reads, reads) << "a kept frame is served from the copy, not the output";

  k.forget();  // a lost drawing context
  EXPECT_FALSE(k.read(img, output));
}

TEST(FrameKeeper, WithoutKeepingTheOutputIsReadFromAFramesEndUntilItIsShown) {
  FrameKeeper k(false);
  Output output;
  Image img{1, 1, {7, 0, 0, 255}};
  drawFrame(k, output, 20);
  ASSERT_TRUE(k.read(img, output));
  EXPECT_EQ(shadeOf(img), 20);
  k.shown();
  EXPECT_FALSE(k.read(img, output));
  EXPECT_EQ(shadeOf(img), 20) << "a refused read leaves the picture alone";
  k.begun();
  EXPECT_FALSE(k.read(img, output)) << "a frame being drawn is no picture";

  k.setKeep(true);  // a picture asked for at the end of the run: kept from the next frame on
  k.ended(output);
  k.shown();
  output.shade = 30;
  ASSERT_TRUE(k.read(img, output));
  EXPECT_EQ(shadeOf(img), 20);
}

}  // namespace
}  // namespace pobbly
