#include "host/desktop/window/share_card.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/services/log.h"

namespace pobbly {

namespace {

struct Rgb {
  uint8_t r, g, b;
};
// Colours of the asset pack's palette, so the card looks like the game.
constexpr Rgb kSkyTop{0x23, 0x20, 0x5a};
constexpr Rgb kSkyLow{0x5a, 0x7f, 0xcf};
constexpr Rgb kCream{0xff, 0xf4, 0xdc};
constexpr Rgb kRim{0xf0, 0x9a, 0x3e};
constexpr Rgb kBrown{0x5a, 0x33, 0x18};
constexpr Rgb kGold{0xff, 0xd5, 0x4a};
constexpr Rgb kInk{0x23, 0x14, 0x33};
constexpr Rgb kTiles[] = {
    {0x3f, 0xae, 0x4e}, {0xff, 0x85, 0xc0}, {0x26, 0x39, 0xb5}, {0xd4, 0x2a, 0x34}, {0xff, 0xd4, 0x3a}};

uint8_t mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

// Blends a colour into one opaque pixel of an ARGB8888 surface with coverage 0..1.
void blendPixel(SDL_Surface* s, int x, int y, Rgb c, double coverage) {
  if (x < 0 || y < 0 || x >= s->w || y >= s->h || coverage <= 0) return;
  auto* p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch) + x;
  const uint8_t r = (*p >> 16) & 0xFF, g = (*p >> 8) & 0xFF, b = *p & 0xFF;
  const double t = std::min(coverage, 1.0);
  *p = 0xFF000000u | (uint32_t{mix(r, c.r, t)} << 16) | (uint32_t{mix(g, c.g, t)} << 8) | mix(b, c.b, t);
}

// A filled rounded rectangle with a soft (one pixel) edge.
void fillRoundedRect(SDL_Surface* s, int x0, int y0, int w, int h, int radius, Rgb c) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double cx = std::clamp(px, double(x0 + radius), double(x0 + w - radius));
      const double cy = std::clamp(py, double(y0 + radius), double(y0 + h - radius));
      const double d = std::hypot(px - cx, py - cy);
      blendPixel(s, x, y, c, radius + 0.5 - d);
    }
  }
}

void fillCircle(SDL_Surface* s, double cx, double cy, double radius, Rgb c) {
  for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
    for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x)
      blendPixel(s, x, y, c, radius + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy));
}

// Draws UTF-8 text centred on x with its top at y, with an outline when outline > 0.
void drawText(SDL_Surface* card, TTF_Font* font, const std::string& text, int centreX, int top, Rgb fill,
              Rgb outlineColour, int outline) {
  // An outlined rendering is 2 * outline larger each way; centring both lines them up
  // across, and the plain text is moved down by the outline to line them up down.
  auto blit = [&](SDL_Surface* glyphs, int down) {
    if (!glyphs) return;
    SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
    SDL_Rect at{centreX - glyphs->w / 2, top + down, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, card, &at);
    SDL_FreeSurface(glyphs);
  };
  if (outline > 0) {
    TTF_SetFontOutline(font, outline);
    blit(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{outlineColour.r, outlineColour.g, outlineColour.b, 255}),
         0);
    TTF_SetFontOutline(font, 0);
  }
  blit(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{fill.r, fill.g, fill.b, 255}), outline);
}

}  // namespace

bool writeShareCard(int32_t score, const std::string& path, Log& log) {
  SDL_Surface* card = SDL_CreateRGBSurfaceWithFormat(0, kCardWidth, kCardHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!card) return false;

  // Sky gradient, a cream panel with an orange rim, a row of tile-coloured dots.
  for (int y = 0; y < kCardHeight; ++y) {
    const double t = double(y) / (kCardHeight - 1);
    const Rgb c{mix(kSkyTop.r, kSkyLow.r, t), mix(kSkyTop.g, kSkyLow.g, t), mix(kSkyTop.b, kSkyLow.b, t)};
    for (int x = 0; x < kCardWidth; ++x) blendPixel(card, x, y, c, 1.0);
  }
  fillRoundedRect(card, 24, 70, kCardWidth - 48, 150, 22, kRim);
  fillRoundedRect(card, 30, 76, kCardWidth - 60, 138, 17, kCream);
  for (int i = 0; i < 5; ++i) fillCircle(card, kCardWidth / 2.0 + (i - 2) * 34, 245, 11, kTiles[i]);

  bool drawn = false;
  if (TTF_Init() == 0) {
    TTF_Font* title = TTF_OpenFont(kShareFont, 44);
    TTF_Font* label = TTF_OpenFont(kShareFont, 24);
    TTF_Font* number = TTF_OpenFont(kShareFont, 64);
    if (title && label && number) {
      drawText(card, title, "Pobbly", kCardWidth / 2, 8, kGold, kInk, 3);
      drawText(card, label, "本局得分", kCardWidth / 2, 86, kBrown, kInk, 0);
      drawText(card, number, std::to_string(score), kCardWidth / 2, 120, kGold, kInk, 3);
      drawn = true;
    } else {
      log.write(std::string("host: cannot open the font ") + kShareFont + ": " + TTF_GetError());
    }
    for (TTF_Font* f : {title, label, number})
      if (f) TTF_CloseFont(f);
    TTF_Quit();
  }
  if (!drawn) log.write("host: the share card carries no text");

  // Saved beside the final name and renamed, so a half-written card is never seen.
  const std::string temp = path + ".tmp";
  bool ok = IMG_SavePNG(card, temp.c_str()) == 0;
  SDL_FreeSurface(card);
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace pobbly
