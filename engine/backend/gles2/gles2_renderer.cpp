#include "engine/backend/gles2/gles2_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace pobbly {

namespace {

// Positions in design points are mapped to clip space by uMap (scale, then offset).
constexpr const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
attribute vec4 aBounds;
uniform vec4 uMap;
varying vec2 vUv;
varying vec4 vColor;
varying vec4 vBounds;
void main() {
  gl_Position = vec4(aPos * uMap.xy + uMap.zw, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
  vBounds = aBounds;
}
)";

// The tint multiplies the texel, as SDL's colour modulation does; untextured triangles sample a
// white texel. Samples stay within the texel centres of the triangle's own part of the texture,
// so a frame of a sprite sheet never picks up its neighbour's edge when filtered, as SDL's
// stretch of a source rectangle never does.
constexpr const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
varying vec4 vBounds;
void main() {
  gl_FragColor = texture2D(uTexture, clamp(vUv, vBounds.xy, vBounds.zw)) * vColor;
}
)";

GLuint compile(GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  if (!shader) {
    error = "glCreateShader failed (no current context?)";
    return 0;
  }
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[512] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
  glDeleteShader(shader);
  return 0;
}

// Errors left over from earlier calls (the host's own) would be taken for ours; a lost context
// may keep reporting one, so the count is bounded.
void drainErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

void setSampling(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  // Sprites are stretched by exact fit and scaled by actions: filter, do not pixelate. GLES2
  // needs clamping (and no mipmaps) for textures whose sides are not powers of two.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

Gles2Renderer::Gles2Renderer(uint32_t outputFramebuffer, bool keepFrames)
    : output_(outputFramebuffer), frames_(keepFrames) {
  buildProgram();
}

Gles2Renderer::~Gles2Renderer() { deleteObjects(); }

void Gles2Renderer::buildProgram() {
  error_.clear();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error_);
  GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error_) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);  // freed with the program
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error_ = std::string("program: ") + log;
    glDeleteProgram(program);
    return;
  }
  program_ = program;
  locMap_ = glGetUniformLocation(program, "uMap");
  locTexture_ = glGetUniformLocation(program, "uTexture");
  attrPos_ = glGetAttribLocation(program, "aPos");
  attrUv_ = glGetAttribLocation(program, "aUv");
  attrColor_ = glGetAttribLocation(program, "aColor");
  attrBounds_ = glGetAttribLocation(program, "aBounds");

  glGenBuffers(1, &buffer_);
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  setSampling(white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

void Gles2Renderer::deleteObjects() {
  for (auto& [handle, entry] : textures_) {
    if (entry.framebuffer) glDeleteFramebuffers(1, &entry.framebuffer);
    glDeleteTextures(1, &entry.texture);
  }
  textures_.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (buffer_) glDeleteBuffers(1, &buffer_);
  if (program_) glDeleteProgram(program_);
  white_ = buffer_ = program_ = 0;
}

void Gles2Renderer::contextLost() {
  // The names belonged to the old context; deleting them here would hit the new one's objects.
  textures_.clear();
  white_ = buffer_ = program_ = 0;
  target_ = 0;
  frames_.forget();
  buildProgram();
}

void Gles2Renderer::setViewport(const Viewport& viewport) {
  if (viewport.design.width > 0 && viewport.design.height > 0) design_ = viewport.design;
  if (viewport.outputWidth > 0 && viewport.outputHeight > 0 && viewport.width > 0 && viewport.height > 0) {
    pixelW_ = viewport.outputWidth;
    pixelH_ = viewport.outputHeight;
    areaX_ = viewport.x;
    areaY_ = viewport.outputHeight - viewport.y - viewport.height;
    areaW_ = viewport.width;
    areaH_ = viewport.height;
  }
  applyArea();
  applyClip();
}

void Gles2Renderer::applyArea() {
  if (target_) {
    int w, h;
    targetSize(w, h);
    glViewport(0, 0, w, h);
  } else {
    glViewport(areaX_, areaY_, areaW_, areaH_);
  }
}

TextureHandle Gles2Renderer::createTexture(const Image& image) {
  if (!valid()) return 0;
  if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) return 0;
  drainErrors();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (!texture) return 0;
  setSampling(texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up top row first, so t = 0 is the picture's top row, as v counts.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  TextureHandle handle = nextHandle_++;
  textures_[handle] = {texture, 0, image.width, image.height};
  return handle;
}

void Gles2Renderer::destroyTexture(TextureHandle texture) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  if (target_ == texture) setTarget(0);
  if (it->second.framebuffer) glDeleteFramebuffers(1, &it->second.framebuffer);
  glDeleteTextures(1, &it->second.texture);
  textures_.erase(it);
}

TextureHandle Gles2Renderer::createTargetTexture() {
  if (!valid()) return 0;
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  setSampling(texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, areaW_, areaH_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Back to whatever was being drawn into.
  auto current = target_ ? textures_.find(target_) : textures_.end();
  glBindFramebuffer(GL_FRAMEBUFFER, current != textures_.end() ? current->second.framebuffer : output_);
  if (!complete) {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return 0;
  }
  TextureHandle handle = nextHandle_++;
  textures_[handle] = {texture, framebuffer, areaW_, areaH_};
  return handle;
}

void Gles2Renderer::setTarget(TextureHandle target) {
  auto it = target ? textures_.find(target) : textures_.end();
  if (it == textures_.end() || !it->second.framebuffer) target = 0;  // not a target: the output
  target_ = target;
  glBindFramebuffer(GL_FRAMEBUFFER, target ? it->second.framebuffer : output_);
  applyArea();
  applyClip();
}

void Gles2Renderer::beginFrame(Color4 clearColor) {
  frames_.begun();
  // The state every draw relies on, set again each frame in case the host changed it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  setTarget(0);
  setClip(nullptr);
  clear(clearColor);
}

void Gles2Renderer::clear(Color4 color) {
  // Like SDL_RenderClear, a clear covers the whole target whatever the clip.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  applyClip();
}

void Gles2Renderer::setClip(const Rect* clip) {
  clip_.set(clip);
  applyClip();
}

void Gles2Renderer::targetSize(int& w, int& h) const { targetSizeIn(textures_, target_, areaW_, areaH_, w, h); }

void Gles2Renderer::applyClip() {
  clip_.empty = false;
  if (!clip_.on) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  int w, h;
  targetSize(w, h);
  // The same pixel edges as every renderer, turned into GL's bottom-up rows.
  PixelClip p = clipToPixels(clip_.rect, design_, w, h);
  if (p.empty()) {
    clip_.empty = true;
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // On the output the rectangle sits at its place between the bars.
  const GLint ox = target_ ? 0 : areaX_, oy = target_ ? 0 : areaY_;
  glScissor(ox + GLint(p.x0), oy + GLint(h - p.bottom), GLsizei(p.x1 - p.x0), GLsizei(p.bottom - p.top));
}

void Gles2Renderer::drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) {
  count -= count % 3;
  if (!valid() || count == 0 || clip_.empty) return;
  GLuint tex = white_;
  bool flip = false;
  float texelU = 1, texelV = 1;
  if (texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;  // destroyed, or from a lost context: nothing to draw
    tex = it->second.texture;
    // A target texture holds its picture bottom row first, as GL drew it, while v counts from
    // the picture's top row.
    flip = it->second.framebuffer != 0;
    texelU = 1.0f / float(it->second.width);
    texelV = 1.0f / float(it->second.height);
  }

  scratch_.resize(count);
  for (size_t i = 0; i < count; i += 3) {
    float minU = 1, minV = 1, maxU = 0, maxV = 0;
    for (size_t k = i; k < i + 3; ++k) {
      const Vertex& v = vertices[k];
      GpuVertex& g = scratch_[k];
      g.x = v.pos.x;
      g.y = v.pos.y;
      g.u = v.u;
      g.v = flip ? 1.0f - v.v : v.v;
      g.r = v.color.r, g.g = v.color.g, g.b = v.color.b, g.a = v.color.a;
      minU = std::min(minU, g.u), maxU = std::max(maxU, g.u);
      minV = std::min(minV, g.v), maxV = std::max(maxV, g.v);
    }
    // The centres of the outermost texels the triangle covers; one line of texels when it
    // covers less than a texel.
    auto inset = [](float& lo, float& hi, float texel) {
      lo = std::clamp(lo, 0.0f, 1.0f) + texel / 2;
      hi = std::clamp(hi, 0.0f, 1.0f) - texel / 2;
      if (lo > hi) lo = hi = (lo + hi) / 2;
    };
    inset(minU, maxU, texelU);
    inset(minV, maxV, texelV);
    for (size_t k = i; k < i + 3; ++k) {
      scratch_[k].minU = minU, scratch_[k].minV = minV;
      scratch_[k].maxU = maxU, scratch_[k].maxV = maxV;
    }
  }

  glUseProgram(program_);
  glUniform4f(locMap_, 2.0f / design_.width, 2.0f / design_.height, -1.0f, -1.0f);
  glUniform1i(locTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  // SDL's blend modes: "blend" is source-over with alpha; "add" adds the colour weighted by its
  // alpha and leaves the destination's alpha alone.
  if (blend == BlendMode::Additive)
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // A fresh store each call keeps the driver from waiting on the previous draw.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(GpuVertex)), scratch_.data(), GL_STREAM_DRAW);
  const GLsizei stride = sizeof(GpuVertex);
  for (int attr : {attrPos_, attrUv_, attrColor_, attrBounds_}) glEnableVertexAttribArray(GLuint(attr));
  glVertexAttribPointer(GLuint(attrPos_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
  glVertexAttribPointer(GLuint(attrUv_), 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(GpuVertex, u)));
  glVertexAttribPointer(GLuint(attrColor_), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
  glVertexAttribPointer(GLuint(attrBounds_), 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(GpuVertex, minU)));
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
}

void Gles2Renderer::endFrame() {
  setTarget(0);
  setClip(nullptr);
  frames_.ended([this](Image& out) { return readOutput(out); });
}

bool Gles2Renderer::readOutput(Image& out) {
  if (pixelW_ <= 0 || pixelH_ <= 0) return false;
  const TextureHandle saved = target_;
  if (saved) setTarget(0);
  Image img;
  img.width = pixelW_;
  img.height = pixelH_;
  img.rgba.resize(size_t(pixelW_) * pixelH_ * 4);
  drainErrors();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, pixelW_, pixelH_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  const bool ok = glGetError() == GL_NO_ERROR;
  if (saved) setTarget(saved);
  if (!ok) return false;
  // GL reads the bottom row first; an Image holds the top row first.
  const size_t row = size_t(pixelW_) * 4;
  std::vector<uint8_t> swap(row);
  for (int y = 0; y < pixelH_ / 2; ++y) {
    uint8_t* a = &img.rgba[size_t(y) * row];
    uint8_t* b = &img.rgba[size_t(pixelH_ - 1 - y) * row];
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  out = std::move(img);
  return true;
}

bool Gles2Renderer::readPixels(Image& out) {
  return frames_.read(out, [this](Image& img) { return readOutput(img); });
}

void Gles2Renderer::frameShown() { frames_.shown(); }

}  // namespace pobbly
