// Text on Android: drawn by the platform's Canvas and Paint (net.qerva.pobbly.PobblyFonts).
// The Java side resolves the font file: an asset of the pack, a font file on the device, or
// the CJK font ("黑体" and every font it cannot find): the system's, else the pack's subset.
#include "engine/backend/android/java_platform.h"
#include "engine/render/font_face.h"

namespace pobbly {

namespace {

constexpr const char* kFonts = "net/qerva/pobbly/PobblyFonts";

class JavaFontFace : public FontFace {
 public:
  JavaFontFace(std::string file, int pixelSize) : file_(std::move(file)), pixelSize_(pixelSize) {}

  bool render(const std::string& utf8, Image& out) override {
    JniHostBridge bridge = android::bridge();
    HostValue packed = render_.call(bridge, {bridge.newString(file_), int32_t{pixelSize_}, bridge.newString(utf8)});
    if (!android::argbToImage(android::intArray(bridge, packed), out)) return false;
    // Coverage in alpha over white, whatever colour the platform drew with.
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4) out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 255;
    return true;
  }

 private:
  std::string file_;
  int pixelSize_;
  android::JavaStatic render_{kFonts, "render", "(Ljava/lang/String;ILjava/lang/String;)[I"};
};

}  // namespace

std::unique_ptr<FontFace> openFontFace(const std::string& file, int pixelSize) {
  if (pixelSize < 1) return nullptr;
  JniHostBridge bridge = android::bridge();
  android::JavaStatic open(kFonts, "open", "(Ljava/lang/String;)Z");
  HostValue ok = open.call(bridge, {bridge.newString(file)});
  if (!std::get_if<int32_t>(&ok) || std::get<int32_t>(ok) == 0) return nullptr;
  return std::make_unique<JavaFontFace>(file, pixelSize);
}

}  // namespace pobbly
