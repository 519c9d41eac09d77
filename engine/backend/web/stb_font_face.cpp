// The browser's text: stb_truetype from Debian's libstb-dev over the font file of the preloaded
// pack (a subset of the Hei font holding the characters the game shows). Metrics follow
// SDL_ttf's: the pixel size is the em size, a line is ascent + descent high, lines stack one
// line gap apart and are left-aligned.
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/render/font_face.h"

namespace pobbly {

namespace {

// The next code point of UTF-8 text, or U+FFFD for a broken sequence.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  // The lead byte tells how many bytes follow. A continuation byte (0x80 to 0xBF) cannot start a
  // character and gives -1.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the payload bits of the lead byte. For E4 B8 AD, extra is 2 and the mask 0x0F,
  // leaving 4; the loop then makes 0x138 and finally 0x4E2D.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call decodes it afresh and a cut-off
    // sequence does not swallow the character after it.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

// Lays out text with a pen that moves by advance and kerning, first to measure the lines and then
// to draw them into one coverage buffer, which becomes the alpha of a white image. Check ok()
// before render: after a failed load the metrics are still zero.
class StbFontFace : public FontFace {
 public:
  StbFontFace(std::vector<unsigned char> data, int pixelSize) : data_(std::move(data)) {
    int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
    ok_ = offset >= 0 && stbtt_InitFont(&info_, data_.data(), offset) != 0;
    if (!ok_) return;
    scale_ = stbtt_ScaleForMappingEmToPixels(&info_, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    // Descent is negative in font units, hence the minus below. At scale 0.02, ascent 880, descent
    // -120 and gap 50 give 18, a height of 21 and a line skip of 22.
    ascent_ = static_cast<int>(std::ceil(ascent * scale_));
    height_ = ascent_ + static_cast<int>(std::ceil(-descent * scale_));
    lineSkip_ = height_ + static_cast<int>(std::lround(gap * scale_));
  }

  bool ok() const { return ok_; }

  bool render(const std::string& utf8, Image& out) override {
    out = Image{};
    std::vector<std::vector<uint32_t>> lines(1);
    for (size_t i = 0; i < utf8.size();) {
      uint32_t cp = nextCodePoint(utf8, i);
      if (cp == '\n')
        lines.emplace_back();
      else
        lines.back().push_back(cp);
    }
    int width = 0;
    for (const auto& line : lines) width = std::max(width, lineWidth(line));
    // Empty text, or text of newlines alone, ends here with out already emptied.
    if (width <= 0) return false;
    // Several lines take a full skip each, the last included: two lines with a skip of 22 are 44
    // high, while a single line of height 21 stays 21.
    const int height = lines.size() == 1 ? height_ : static_cast<int>(lines.size()) * lineSkip_;
    std::vector<unsigned char> coverage(static_cast<size_t>(width) * height, 0);
    for (size_t l = 0; l < lines.size(); ++l)
      drawLine(lines[l], static_cast<int>(l) * lineSkip_, width, height, coverage);
    out.width = width;
    out.height = height;
    out.rgba.resize(coverage.size() * 4);
    for (size_t p = 0; p < coverage.size(); ++p) {
      out.rgba[p * 4 + 0] = out.rgba[p * 4 + 1] = out.rgba[p * 4 + 2] = 255;
      out.rgba[p * 4 + 3] = coverage[p];
    }
    return true;
  }

 private:
  int advance(uint32_t cp) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info_, static_cast<int>(cp), &adv, &lsb);
    return adv;
  }

  // Must move the pen just as drawLine does, or the image would not fit the text drawn into it.
  int lineWidth(const std::vector<uint32_t>& line) const {
    float x = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      x += advance(line[i]) * scale_;
      if (i + 1 < line.size())
        x += stbtt_GetCodepointKernAdvance(&info_, static_cast<int>(line[i]), static_cast<int>(line[i + 1])) * scale_;
    }
    return static_cast<int>(std::ceil(x));
  }

  void drawLine(const std::vector<uint32_t>& line, int top, int width, int height,
                std::vector<unsigned char>& coverage) const {
    float x = 0;
    const int baseline = top + ascent_;
    for (size_t i = 0; i < line.size(); ++i) {
      int x0, y0, x1, y1;
      // The pen's fraction goes into the rasteriser, so spacing is not rounded glyph by glyph: at
      // x = 10.25 the glyph is drawn shifted by 0.25 and placed from column 10.
      const float shift = x - std::floor(x);
      stbtt_GetCodepointBitmapBoxSubpixel(&info_, static_cast<int>(line[i]), scale_, scale_, shift, 0, &x0, &y0, &x1,
                                          &y1);
      const int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0) {
        std::vector<unsigned char> glyph(static_cast<size_t>(gw) * gh);
        stbtt_MakeCodepointBitmapSubpixel(&info_, glyph.data(), gw, gh, gw, scale_, scale_, shift, 0,
                                          static_cast<int>(line[i]));
        // The box is relative to the pen and baseline, with y0 negative above it: baseline 18 and
        // y0 = -15 start at row 3.
        const int ox = static_cast<int>(std::floor(x)) + x0, oy = baseline + y0;
        for (int gy = 0; gy < gh; ++gy) {
          const int py = oy + gy;
          if (py < 0 || py >= height) continue;
          for (int gx = 0; gx < gw; ++gx) {
            const int px = ox + gx;
            // A glyph may reach past its advance or left of the pen; what falls outside the image
            // is cut off.
            if (px < 0 || px >= width) continue;
            unsigned char& dst = coverage[static_cast<size_t>(py) * width + px];
            // Where neighbouring glyphs overlap the stronger coverage wins, so an empty corner of
            // one box does not erase the other glyph.
            dst = std::max(dst, glyph[static_cast<size_t>(gy) * gw + gx]);
          }
        }
      }
      x += advance(line[i]) * scale_;
      if (i + 1 < line.size())
        x += stbtt_GetCodepointKernAdvance(&info_, static_cast<int>(line[i]), static_cast<int>(line[i + 1])) * scale_;
    }
  }

  // The font's bytes, which info_ points into. They must stay unchanged for as long as glyphs are
  // drawn.
  std::vector<unsigned char> data_;
  stbtt_fontinfo info_{};
  bool ok_ = false;
  float scale_ = 1;
  int ascent_ = 0;
  int height_ = 0;
  int lineSkip_ = 0;
};

}  // namespace

// Returns null when the file cannot be opened, is empty or is not a usable font. The face takes
// over the bytes, so the file is not needed afterwards.
std::unique_ptr<FontFace> openFontFace(const std::string& file, int pixelSize) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.empty()) return nullptr;
  auto face = std::make_unique<StbFontFace>(std::move(data), pixelSize);
  if (!face->ok()) return nullptr;
  return face;
}

}  // namespace pobbly
