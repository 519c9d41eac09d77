#include "engine/backend/sdl/sdl_quad.h"

#include <cmath>
#include <numbers>

namespace pobbly {

namespace {

bool samePoint(SDL_FPoint a, SDL_FPoint b) { return a.x == b.x && a.y == b.y; }
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A texture coordinate times the texture's size, when it is a whole number of texels.
bool wholeTexels(float uv, int size, int& out) {
  float texels = uv * static_cast<float>(size);
  float rounded = std::round(texels);
  if (std::fabs(texels - rounded) > 1e-3f) return false;
  out = static_cast<int>(rounded);
  return true;
}

}  // namespace

bool quadAsCopy(const SDL_Vertex* v, int texW, int texH, SdlCopy& out) {
  const SDL_Vertex &bl = v[0], &br = v[1], &tr = v[2], &tl = v[5];
  if (!samePoint(v[3].position, bl.position) || !samePoint(v[4].position, tr.position)) return false;
  for (int i = 1; i < 6; ++i)
    if (!sameColor(v[i].color, bl.color)) return false;

  // Edges along the quad's width (e) and height (f); a rectangle has them at right angles and
  // its fourth corner where they meet. Rows grow downwards, so an unmirrored quad has f
  // pointing up the screen, on the left of e.
  const float ex = br.position.x - bl.position.x, ey = br.position.y - bl.position.y;
  const float fx = tl.position.x - bl.position.x, fy = tl.position.y - bl.position.y;
  const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
  if (w <= 0 || h <= 0) return false;
  const float tolerance = 1e-3f * (w + h);
  if (std::fabs(ex * fx + ey * fy) > tolerance * (w + h)) return false;
  if (ex * fy - ey * fx >= 0) return false;  // mirrored
  if (std::fabs(bl.position.x + ex + fx - tr.position.x) > tolerance ||
      std::fabs(bl.position.y + ey + fy - tr.position.y) > tolerance)
    return false;

  out.flip = SDL_FLIP_NONE;
  out.src = {};
  if (texW > 0 && texH > 0) {
    // u changes only along the width and v only along the height.
    if (bl.tex_coord.x != tl.tex_coord.x || br.tex_coord.x != tr.tex_coord.x || bl.tex_coord.y != br.tex_coord.y ||
        tl.tex_coord.y != tr.tex_coord.y)
      return false;
    int u0, u1, vTop, vBottom;
    if (!wholeTexels(bl.tex_coord.x, texW, u0) || !wholeTexels(br.tex_coord.x, texW, u1) ||
        !wholeTexels(tl.tex_coord.y, texH, vTop) || !wholeTexels(bl.tex_coord.y, texH, vBottom))
      return false;
    if (u0 == u1 || vTop == vBottom) return false;
    int flip = SDL_FLIP_NONE;
    if (u1 < u0) {
      std::swap(u0, u1);
      flip |= SDL_FLIP_HORIZONTAL;
    }
    if (vBottom < vTop) {
      std::swap(vTop, vBottom);
      flip |= SDL_FLIP_VERTICAL;
    }
    if (u0 < 0 || vTop < 0 || u1 > texW || vBottom > texH) return false;
    out.src = {u0, vTop, u1 - u0, vBottom - vTop};
    out.flip = static_cast<SDL_RendererFlip>(flip);
  }
  const float cx = (bl.position.x + tr.position.x) / 2, cy = (bl.position.y + tr.position.y) / 2;
  out.dst = {cx - w / 2, cy - h / 2, w, h};
  out.angle = std::atan2(ey, ex) * 180.0 / std::numbers::pi;
  out.color = bl.color;
  return true;
}

}  // namespace pobbly
