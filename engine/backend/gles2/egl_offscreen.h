// An OpenGL ES 2 context that needs no window and no display, with an offscreen output of a
// fixed pixel size and a Gles2Renderer drawing into it. On the desktop this is Mesa's
// surfaceless EGL platform (software llvmpipe when there is no GPU); it lets tests and
// benchmarks run the GLES2 renderer anywhere, the way SoftwareRenderTarget runs SDL's.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/gles2/gles2_renderer.h"

namespace pobbly {

class EglOffscreenTarget {
 public:
  // Makes the context, current on the calling thread, and an output of width x height pixels.
  // Nothing, and *why set, when no context can be had on this machine.
  static std::unique_ptr<EglOffscreenTarget> create(int width, int height, std::string* why, bool keepFrames = true);
  ~EglOffscreenTarget();
  EglOffscreenTarget(const EglOffscreenTarget&) = delete;
  EglOffscreenTarget& operator=(const EglOffscreenTarget&) = delete;

  // Makes this target's context current on the calling thread again.
  bool makeCurrent();

  Renderer& renderer() { return *renderer_; }
  Gles2Renderer& gles2() { return *renderer_; }
  int width() const { return width_; }
  // The framebuffer of the output, for another renderer on this context to draw into.
  unsigned framebuffer() const { return framebuffer_; }
  int height() const { return height_; }
  // GL_RENDERER and GL_VERSION, e.g. "llvmpipe (LLVM 15.0.6, 256 bits) / OpenGL ES 3.2 Mesa".
  const std::string& description() const { return description_; }

  // Writes the last finished frame as a PNG; false when there is none or writing failed.
  bool savePng(const std::string& path, std::string* error = nullptr);

 private:
  EglOffscreenTarget(int width, int height) : width_(width), height_(height) {}
  bool init(bool keepFrames, std::string& why);

  int width_;
  int height_;
  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  void* surface_ = nullptr;  // EGLSurface: a 1 x 1 pbuffer, or none where surfaceless works
  unsigned colour_ = 0;      // the output: a texture attached to a framebuffer
  unsigned framebuffer_ = 0;
  std::string description_;
  std::unique_ptr<Gles2Renderer> renderer_;
};

}  // namespace pobbly
