#include <SDL_ttf.h>

#include "engine/backend/sdl/sdl_surface_image.h"
#include "engine/render/font_face.h"

namespace pobbly {

namespace {

// SDL_ttf counts its starts: each face starts it once and stops it once, so many worlds (and
// their caches) can live side by side.
class SdlFontFace : public FontFace {
 public:
  explicit SdlFontFace(TTF_Font* font) : font_(font) {}
  ~SdlFontFace() override {
    TTF_CloseFont(font_);
    TTF_Quit();
  }

  bool render(const std::string& utf8, Image& out) override {
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = utf8.find('\n') == std::string::npos
                               ? TTF_RenderUTF8_Blended(font_, utf8.c_str(), white)
                               : TTF_RenderUTF8_Blended_Wrapped(font_, utf8.c_str(), white, 0);
    bool ok = imageFromSurface(surface, out);
    if (surface) SDL_FreeSurface(surface);
    return ok;
  }

 private:
  TTF_Font* font_;
};

}  // namespace

std::unique_ptr<FontFace> openFontFace(const std::string& file, int pixelSize) {
  if (TTF_Init() != 0) return nullptr;
  TTF_Font* font = TTF_OpenFont(file.c_str(), pixelSize);
  if (!font) {
    TTF_Quit();
    return nullptr;
  }
  return std::make_unique<SdlFontFace>(font);
}

}  // namespace pobbly
