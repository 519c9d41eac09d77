// Pictures on Android: decoded by the platform's BitmapFactory straight from the APK's assets
// (net.qerva.pobbly.PobblyAssets.decodeImage), and PNGs written by Bitmap.compress
// (PobblyAssets.savePng). Pixels cross as one int[] of ARGB values, not premultiplied.
#include "engine/backend/android/java_platform.h"
#include "engine/render/image_io.h"

namespace pobbly {

bool loadImage(const std::string& file, Image& out, std::string* error) {
  out = Image{};
  JniHostBridge bridge = android::bridge();
  android::JavaStatic decode("net/qerva/pobbly/PobblyAssets", "decodeImage", "(Ljava/lang/String;)[I");
  if (!android::argbToImage(android::intArray(bridge, decode.call(bridge, {bridge.newString(file)})), out)) {
    if (error) *error = file + ": the platform cannot decode it as a picture";
    return false;
  }
  return true;
}

bool savePng(const Image& image, const std::string& file, std::string* error) {
  const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.empty() || image.rgba.size() < pixels * 4) {
    if (error) *error = file + ": no picture to write";
    return false;
  }
  JniHostBridge bridge = android::bridge();
  JNIEnv* env = bridge.env();
  jintArray argb = env ? env->NewIntArray(static_cast<jsize>(pixels)) : nullptr;
  if (!argb) {
    if (env) env->ExceptionClear();
    if (error) *error = file + ": out of memory";
    return false;
  }
  std::vector<jint> row(static_cast<size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* p = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    for (int x = 0; x < image.width; ++x, p += 4)
      row[static_cast<size_t>(x)] =
          static_cast<jint>(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]));
    env->SetIntArrayRegion(argb, y * image.width, image.width, row.data());
  }
  HostValue pixelsValue = bridge.wrap(env, argb);
  env->DeleteLocalRef(argb);
  android::JavaStatic save("net/qerva/pobbly/PobblyAssets", "savePng", "(Ljava/lang/String;II[I)Z");
  HostValue ok = save.call(bridge, {bridge.newString(file), int32_t{image.width}, int32_t{image.height}, pixelsValue});
  if (std::get_if<int32_t>(&ok) && std::get<int32_t>(ok) != 0) return true;
  if (error) *error = file + ": cannot write the PNG";
  return false;
}

void endImageThread() {}

}  // namespace pobbly
