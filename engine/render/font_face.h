// A font file opened at one pixel size, and text drawn with it. Each platform brings the
// implementation: SDL_ttf on the desktop (engine/backend/sdl/sdl_font_face.cpp), stb_truetype
// in the browser (engine/backend/web).
#pragma once

#include <memory>
#include <string>

#include "engine/render/renderer.h"

namespace pobbly {

class FontFace {
 public:
  virtual ~FontFace() = default;
  // The text in white with its coverage in alpha, RGBA8, top row first. Lines split at '\n'
  // stack left-aligned, one line height apart; the picture is as wide as the widest line.
  // False when nothing could be drawn.
  virtual bool render(const std::string& utf8, Image& out) = 0;
};

// nullptr when the file cannot be opened as a font.
std::unique_ptr<FontFace> openFontFace(const std::string& file, int pixelSize);

}  // namespace pobbly
