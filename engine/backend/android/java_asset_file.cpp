// Asset files on Android: the bytes come from the APK's assets through
// net.qerva.pobbly.PobblyAssets.read (AssetManager.open), so nothing is unpacked to files.
#include "engine/backend/android/java_platform.h"
#include "engine/core/asset_file.h"

namespace pobbly {

bool readAssetFile(const std::string& file, std::string& out, std::string* error) {
  out.clear();
  JniHostBridge bridge = android::bridge();
  android::JavaStatic read("net/qerva/pobbly/PobblyAssets", "read", "(Ljava/lang/String;)[B");
  std::optional<std::string> bytes = android::byteArray(bridge, read.call(bridge, {bridge.newString(file)}));
  if (!bytes) {
    if (error) *error = file + ": no such asset";
    return false;
  }
  out = std::move(*bytes);
  return true;
}

bool readAssetHead(const std::string& file, size_t count, std::string& out) {
  out.clear();
  JniHostBridge bridge = android::bridge();
  android::JavaStatic read("net/qerva/pobbly/PobblyAssets", "readHead", "(Ljava/lang/String;I)[B");
  std::optional<std::string> bytes =
      android::byteArray(bridge, read.call(bridge, {bridge.newString(file), static_cast<int32_t>(count)}));
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

}  // namespace pobbly
