// The Renderer over OpenGL ES 2: the Android surface's drawing, and a web build's. It draws on
// whatever GLES2 context is current on the calling thread, into a given framebuffer (0: the
// surface's own). Design points map by exact fit, and since GL's pixel rows already run bottom
// up, design y is GL y. Target textures are framebuffers with a texture attached.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/frame_keeper.h"
#include "engine/render/renderer.h"

namespace pobbly {

class Gles2Renderer : public Renderer {
 public:
  // outputFramebuffer: where frames go; the output's pixel size comes with setViewport.
  // keepFrames: copy each finished frame at endFrame, so readPixels serves it at any later time
  // (costly: a full read back each frame). Without it, readPixels reads the output as it
  // stands, which holds the finished frame only until the next beginFrame or buffer swap.
  explicit Gles2Renderer(uint32_t outputFramebuffer = 0, bool keepFrames = false);
  // Deletes its GL objects; the context that made them must still be current.
  ~Gles2Renderer() override;
  Gles2Renderer(const Gles2Renderer&) = delete;
  Gles2Renderer& operator=(const Gles2Renderer&) = delete;

  // False when the shader program could not be built; error() says why. Nothing is drawn then.
  bool valid() const { return program_ != 0; }
  const std::string& error() const { return error_; }

  // The context that held every GL object is gone (Android's surface was lost) and a new one
  // is current: the old names are forgotten without deleting them, the program is built again
  // and every texture handle given out so far stops meaning anything. The texture cache must
  // be told as well (TextureCache::forgetHandles) so that it uploads again.
  void contextLost();

  using Renderer::setViewport;
  void setViewport(const Viewport& viewport) override;
  TextureHandle createTexture(const Image& image) override;
  void destroyTexture(TextureHandle texture) override;
  TextureHandle createTargetTexture() override;
  void setTarget(TextureHandle target) override;
  void beginFrame(Color4 clear) override;
  void clear(Color4 color) override;
  void setClip(const Rect* clip) override;
  void drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) override;
  void endFrame() override;
  bool readPixels(Image& out) override;

  // After the host swapped buffers the output's content is undefined.
  void frameShown();

  size_t textureCount() const { return textures_.size(); }

 private:
  // What the GPU gets per vertex: the position, texture coordinates and tint, and the texture
  // coordinates the triangle's samples are kept within.
  struct GpuVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float minU, minV, maxU, maxV;
  };
  struct Entry {
    uint32_t texture = 0;
    uint32_t framebuffer = 0;  // target textures only
    int width = 0;
    int height = 0;
  };
  void buildProgram();
  void deleteObjects();
  void targetSize(int& w, int& h) const;
  void applyClip();
  bool readOutput(Image& out);

  const uint32_t output_;
  FrameKeeper frames_;
  std::string error_;
  uint32_t program_ = 0;
  uint32_t buffer_ = 0;
  uint32_t white_ = 0;  // the texture of untextured triangles
  int locMap_ = -1;
  int locTexture_ = -1;
  int attrPos_ = -1;
  int attrUv_ = -1;
  int attrColor_ = -1;
  int attrBounds_ = -1;

  Size design_{480, 854};
  int pixelW_ = 480;  // the output's size
  int pixelH_ = 854;
  // The design rectangle on the output, GL's way: x, and y counted from the bottom.
  int areaX_ = 0, areaY_ = 0, areaW_ = 480, areaH_ = 854;
  // glViewport for the current target: the design rectangle, or a whole target texture.
  void applyArea();
  std::unordered_map<TextureHandle, Entry> textures_;
  TextureHandle nextHandle_ = 1;
  TextureHandle target_ = 0;
  ClipState clip_;
  std::vector<GpuVertex> scratch_;
};

}  // namespace pobbly
