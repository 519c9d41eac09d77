#include "engine/render/font_cache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include <SDL_ttf.h>

namespace pobbly {

FontCache::FontCache() { files_["黑体"] = kDefaultFontFile; }

FontCache::~FontCache() {
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
}

void FontCache::setFontFile(const std::string& name, std::string file) {
  files_[name] = std::move(file);
}

std::string FontCache::fileFor(const std::string& name) const {
  if (auto it = files_.find(name); it != files_.end()) return it->second;
  std::filesystem::path p(name);
  std::string ext = p.extension().string();
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::error_code ec;
  if ((ext == ".ttf" || ext == ".ttc" || ext == ".otf") && std::filesystem::is_regular_file(p, ec))
    return name;
  return kDefaultFontFile;
}

bool FontCache::startTtf() {
  if (ttfStarted_) return true;
  // SDL_ttf counts its starts; each cache starts it once and stops it once.
  if (TTF_Init() != 0) return false;
  ttfStarted_ = true;
  return true;
}

TTF_Font* FontCache::font(const std::string& name, float size) {
  int px = std::max(1, static_cast<int>(std::lround(size)));
  std::string file = fileFor(name);
  auto key = std::make_pair(file, px);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (!startTtf()) return nullptr;
  TTF_Font* f = TTF_OpenFont(file.c_str(), px);
  // A file that does not open is not remembered, so a later attempt tries again.
  if (f) fonts_.emplace(key, f);
  return f;
}

}  // namespace pobbly
