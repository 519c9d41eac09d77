// Helpers of the drawing tests: a renderer that records what it is asked to do, a temporary
// assets folder, and small pictures with known pixels.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/image_io.h"
#include "engine/render/renderer.h"
#include "tests/support/temp_dir.h"

namespace pobbly::test {

using pobbly::TempDir;

class RecordingRenderer : public Renderer {
 public:
  struct Draw {
    TextureHandle texture;
    BlendMode blend;
    std::vector<Vertex> vertices;
  };
  std::vector<Image> uploads;  // every createTexture, in order
  std::vector<TextureHandle> destroyed;
  std::vector<Draw> draws;
  std::vector<std::string> calls;  // "draw", "clip", "noclip" in order

  using Renderer::setViewport;
  void setViewport(const Viewport&) override {}
  TextureHandle createTexture(const Image& image) override {
    uploads.push_back(image);
    return static_cast<TextureHandle>(uploads.size()) + 100;  // handles start at 101
  }
  void destroyTexture(TextureHandle t) override { destroyed.push_back(t); }
  TextureHandle createTargetTexture() override { return 0; }
  void setTarget(TextureHandle) override {}
  void beginFrame(Color4) override {}
  void clear(Color4) override {}
  void setClip(const Rect* clip) override { calls.push_back(clip ? "clip" : "noclip"); }
  void drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* v, size_t count) override {
    draws.push_back({texture, blend, std::vector<Vertex>(v, v + count)});
    calls.push_back("draw");
  }
  void endFrame() override {}
  bool readPixels(Image&) override { return false; }
};

// A picture whose pixel (x, y) is fn(x, y).
template <class Fn>
Image makeImage(int w, int h, Fn fn) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color4 c = fn(x, y);
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return img;
}

inline Color4 pixelAt(const Image& img, int x, int y) {
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Writes a picture of one colour, of the given size, under dir (creating folders).
inline void writeSolid(const TempDir& dir, const std::string& rel, int w, int h, Color4 c = {255, 255, 255, 255}) {
  std::filesystem::create_directories(std::filesystem::path(dir.file(rel)).parent_path());
  ASSERT_TRUE(savePng(makeImage(w, h, [&](int, int) { return c; }), dir.file(rel)));
}

}  // namespace pobbly::test
