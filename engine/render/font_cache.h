// Fonts by name. Names map to font files ("黑体" and every unknown name to the WenQuanYi Zen Hei
// file of Debian's fonts-wqy-zenhei); each (file, size) is opened once as the platform's font face
// (font_face.h) and kept until the cache goes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/font_face.h"

namespace pobbly {

class FontCache {
 public:
  static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Maps a font name to a file (replacing what it mapped to).
  void setFontFile(const std::string& name, std::string file);
  // The file of a font name: its mapping, else the name itself when it names a font file
  // ending in .ttf, .ttc or .otf that exists, else the default file.
  std::string fileFor(const std::string& name) const;

  // The opened font, size in points rounded to whole pixels (at least 1); nullptr when the file
  // cannot be opened. The cache keeps it open until it goes.
  FontFace* font(const std::string& name, float size);

  size_t openFonts() const { return fonts_.size(); }

 private:
  std::map<std::string, std::string> files_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> fonts_;
};

}  // namespace pobbly
