#include "engine/backend/sdl/sdl_renderer.h"

#include <cmath>

#include "engine/backend/sdl/sdl_quad.h"

namespace pobbly {

namespace {

SDL_BlendMode sdlBlend(BlendMode blend) {
  return blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool keepFrames) : renderer_(renderer), frames_(keepFrames) {
  SDL_RendererInfo info{};
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
    software_ = copyRectangles_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  int w = 0, h = 0;
  if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0) {
    pixelW_ = w;
    pixelH_ = h;
    area_ = {0, 0, w, h};
    outputW_ = w;
    outputH_ = h;
  }
}

SdlRenderer::~SdlRenderer() {
  // One of the textures may be the current target, so the renderer is put back on its output
  // before they are destroyed.
  if (renderer_) SDL_SetRenderTarget(renderer_, nullptr);
  for (auto& [handle, entry] : textures_) SDL_DestroyTexture(entry.texture);
}

void SdlRenderer::setViewport(const Viewport& viewport) {
  // The two halves are taken separately, and a size that is not positive leaves the earlier values
  // in place. So design_ stays positive, which drawTriangles needs to divide by it.
  if (viewport.design.width > 0 && viewport.design.height > 0) design_ = viewport.design;
  if (viewport.width > 0 && viewport.height > 0) {
    pixelW_ = viewport.width;
    pixelH_ = viewport.height;
    area_ = {viewport.x, viewport.y, viewport.width, viewport.height};
    outputW_ = viewport.outputWidth;
    outputH_ = viewport.outputHeight;
  }
  applyClip();
}

TextureHandle SdlRenderer::createTexture(const Image& image) {
  // The upload reads tightly packed rows of four bytes a pixel, so a 10 by 10 image must bring at
  // least 400 bytes.
  if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) return 0;
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (!tex) return 0;
  SDL_UpdateTexture(tex, nullptr, image.rgba.data(), image.width * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  // Sprites are stretched by exact fit and scaled by actions: filter, do not pixelate.
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  // Handles count up and are not given out again after a destroy, so a stale one finds nothing in
  // the map. Starting from 1 leaves 0 free to mean "no texture" or "the output".
  TextureHandle handle = nextHandle_++;
  textures_[handle] = {tex, image.width, image.height};
  return handle;
}

void SdlRenderer::destroyTexture(TextureHandle texture) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  if (target_ == texture) setTarget(0);
  SDL_DestroyTexture(it->second.texture);
  textures_.erase(it);
}

TextureHandle SdlRenderer::createTargetTexture() {
  // The size is that of the design rectangle at this moment. A later setViewport does not resize
  // the texture; the size kept in its entry still gives the right mapping.
  SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pixelW_, pixelH_);
  if (!tex) return 0;
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  TextureHandle handle = nextHandle_++;
  textures_[handle] = {tex, pixelW_, pixelH_};
  return handle;
}

void SdlRenderer::setTarget(TextureHandle target) {
  auto it = target ? textures_.find(target) : textures_.end();
  SDL_Texture* tex = it != textures_.end() ? it->second.texture : nullptr;
  if (target && !tex) target = 0;  // unknown handle: draw into the output
  if (SDL_SetRenderTarget(renderer_, tex) != 0) target = 0;
  target_ = target;
  // SDL resets the clip when the target changes; keep ours across the switch.
  applyClip();
}

void SdlRenderer::beginFrame(Color4 clearColor) {
  frames_.begun();
  setTarget(0);
  setClip(nullptr);
  clear(clearColor);
}

bool SdlRenderer::beginFrameOverLast() {
  // SDL's software renderer draws into the window's (or the surface's) own pixels, which stay
  // as they were drawn; a GPU renderer's buffer after a present holds nothing to build on.
  if (!software_) return false;
  frames_.begun();
  setTarget(0);
  setClip(nullptr);
  return true;
}

void SdlRenderer::clear(Color4 color) {
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  // SDL clears the entire target whatever the clip, so the letterbox bars get this colour too.
  SDL_RenderClear(renderer_);
}

void SdlRenderer::setClip(const Rect* clip) {
  clip_.set(clip);
  applyClip();
}

void SdlRenderer::targetSize(int& w, int& h) const { targetSizeIn(textures_, target_, pixelW_, pixelH_, w, h); }

void SdlRenderer::applyClip() {
  // On the output, everything is drawn inside the design rectangle, so nothing reaches the
  // bars; a target texture is all design rectangle. (SDL's own viewport is left alone: SDL
  // would also move the touches it reports.)
  clip_.empty = false;
  const bool letterboxed = !target_ && (area_.x != 0 || area_.y != 0 || outputW_ != area_.w || outputH_ != area_.h);
  if (!clip_.on) {
    SDL_RenderSetClipRect(renderer_, letterboxed ? &area_ : nullptr);
    return;
  }
  int w, h;
  targetSize(w, h);
  PixelClip p = clipToPixels(clip_.rect, design_, w, h);
  SDL_Rect r{int(p.x0), int(p.top), int(p.x1 - p.x0), int(p.bottom - p.top)};
  if (!target_) {
    r.x += area_.x;
    r.y += area_.y;
  }
  SDL_Rect inside{};
  if (p.empty() || (letterboxed && !SDL_IntersectRect(&r, &area_, &inside))) {
    // SDL takes an empty rectangle as "no clip"; an empty clip must hide everything instead.
    clip_.empty = true;
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  SDL_RenderSetClipRect(renderer_, letterboxed ? &inside : &r);
}

void SdlRenderer::drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) {
  count -= count % 3;
  if (count == 0 || clip_.empty) return;
  SDL_Texture* tex = nullptr;
  int texW = 0, texH = 0;
  if (texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;  // destroyed: nothing to draw with
    tex = it->second.texture;
    texW = it->second.width;
    texH = it->second.height;
    SDL_SetTextureBlendMode(tex, sdlBlend(blend));
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
  }
  int w, h;
  targetSize(w, h);
  const float sx = w / design_.width;
  const float sy = h / design_.height;
  const float ox = target_ ? 0.0f : float(area_.x), oy = target_ ? 0.0f : float(area_.y);
  scratch_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const Vertex& v = vertices[i];
    SDL_Vertex& s = scratch_[i];
    s.position = {ox + v.pos.x * sx, oy + (design_.height - v.pos.y) * sy};
    s.color = {v.color.r, v.color.g, v.color.b, v.color.a};
    s.tex_coord = {v.u, v.v};
  }
  if (!copyRectangles_ || count % 6 != 0) {
    SDL_RenderGeometry(renderer_, tex, scratch_.data(), int(count), nullptr, 0);
    return;
  }
  // Quads that are rectangles go as copies (fills when untextured); runs of the others as
  // triangles, in the batch's order, so overlapping quads still cover each other as drawn.
  size_t run = 0;
  auto drawRun = [&](size_t end) {
    if (end > run) SDL_RenderGeometry(renderer_, tex, scratch_.data() + run, int(end - run), nullptr, 0);
  };
  bool tinted = false;
  for (size_t q = 0; q < count; q += 6) {
    SdlCopy copy;
    if (!quadAsCopy(&scratch_[q], texW, texH, copy)) continue;
    const bool turned = std::fabs(copy.angle) > 1e-3 || copy.flip != SDL_FLIP_NONE;
    if (!tex && turned) continue;
    drawRun(q);
    run = q + 6;
    if (!tex) {
      SDL_SetRenderDrawColor(renderer_, copy.color.r, copy.color.g, copy.color.b, copy.color.a);
      SDL_RenderFillRectF(renderer_, &copy.dst);
      continue;
    }
    SDL_SetTextureColorMod(tex, copy.color.r, copy.color.g, copy.color.b);
    SDL_SetTextureAlphaMod(tex, copy.color.a);
    tinted = true;
    if (turned)
      SDL_RenderCopyExF(renderer_, tex, &copy.src, &copy.dst, copy.angle, nullptr, copy.flip);
    else
      SDL_RenderCopyF(renderer_, tex, &copy.src, &copy.dst);
  }
  if (tinted) {
    // Triangles carry their colours in their vertices: the texture itself stays untinted.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  drawRun(count);
}

void SdlRenderer::endFrame() {
  setTarget(0);
  setClip(nullptr);
  frames_.ended([this](Image& out) { return readOutput(out); });
}

bool SdlRenderer::readOutput(Image& out) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  TextureHandle saved = target_;
  // SDL reads from the current target, so the output is selected for the read and the caller's
  // target put back afterwards.
  if (saved) setTarget(0);
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4) == 0;
  if (saved) setTarget(saved);
  if (ok) out = std::move(img);
  return ok;
}

bool SdlRenderer::readPixels(Image& out) {
  return frames_.read(out, [this](Image& img) { return readOutput(img); });
}

void SdlRenderer::presentPart(SDL_Window* window, const Rect& part) {
  // The software renderer draws into the window's surface and its present copies all of it to
  // the screen; the part that changed is enough (the drawing queued so far is done first).
  if (!software_ || !window) {
    present();
    return;
  }
  SDL_RenderFlush(renderer_);
  PixelClip p = clipToPixels(part, design_, area_.w, area_.h);
  SDL_Rect r{int(p.x0) + area_.x - 1, int(p.top) + area_.y - 1, int(p.x1 - p.x0) + 2, int(p.bottom - p.top) + 2};
  SDL_Rect output{0, 0, outputW_, outputH_}, inside{};
  if (SDL_IntersectRect(&r, &output, &inside)) SDL_UpdateWindowSurfaceRects(window, &inside, 1);
  frames_.shown();
}

void SdlRenderer::present() {
  SDL_RenderPresent(renderer_);
  // After a present the back buffer's content is undefined.
  frames_.shown();
}

SDL_Texture* SdlRenderer::sdlTexture(TextureHandle texture) const {
  auto it = textures_.find(texture);
  return it == textures_.end() ? nullptr : it->second.texture;
}

}  // namespace pobbly
