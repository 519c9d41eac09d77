/*
 * Turns a font name and size into an opened face. The name is resolved to a file first and faces
 * are kept by file and pixel size, so names sharing a file share its faces. Remapping a name
 * affects later lookups only; faces already opened stay valid.
 */
#include "engine/render/font_cache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace pobbly {

FontCache::FontCache() { files_["黑体"] = kDefaultFontFile; }

FontCache::~FontCache() = default;

void FontCache::setFontFile(const std::string& name, std::string file) { files_[name] = std::move(file); }

std::string FontCache::fileFor(const std::string& name) const {
  if (auto it = files_.find(name); it != files_.end()) return it->second;
  std::filesystem::path p(name);
  std::string ext = p.extension().string();
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::error_code ec;
  // Given an error_code, the file check returns false instead of throwing.
  if ((ext == ".ttf" || ext == ".ttc" || ext == ".otf") && std::filesystem::is_regular_file(p, ec)) return name;
  return kDefaultFontFile;
}

FontFace* FontCache::font(const std::string& name, float size) {
  // 12.5 becomes 13, while 0.3 rounds to 0 and is raised to 1.
  int px = std::max(1, static_cast<int>(std::lround(size)));
  std::string file = fileFor(name);
  auto key = std::make_pair(file, px);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  std::unique_ptr<FontFace> face = openFontFace(file, px);
  // A file that does not open is not remembered, so a later attempt tries again.
  if (!face) return nullptr;
  return fonts_.emplace(key, std::move(face)).first->second.get();
}

}  // namespace pobbly
