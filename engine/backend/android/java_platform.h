// What the Android platform pieces (pictures, text, sound, settings, asset files) share: the
// process's Java VM, handed over by the library's load hook, and the few conversions between
// Java arrays and C++ values that the host bridge does not make. Each piece calls its Java
// class (net/qerva/pobbly/Pobbly*) through a JniHostBridge, so a missing class, a missing
// method or a Java exception gives nothing rather than bringing the process down.
#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backend/android/jni_host_bridge.h"
#include "engine/render/renderer.h"

namespace pobbly::android {

// The load hook's VM. The engine's platform seams (loadImage, openFontFace, readAssetFile) are
// plain functions with no world to carry it, and JNI has one VM per process by nature.
void setJavaVm(JavaVM* vm);
JavaVM* javaVm();

// A bridge over the process's VM; nullptr-safe: with no VM every call through it gives nothing.
inline JniHostBridge bridge() { return JniHostBridge(javaVm()); }

// One static method of a platform class, looked up once and called any number of times.
class JavaStatic {
 public:
  JavaStatic(std::string className, std::string name, std::string signature)
      : className_(std::move(className)), name_(std::move(name)), signature_(std::move(signature)) {}
  // Nothing when the class or method is missing or the call threw.
  HostValue call(JniHostBridge& bridge, const std::vector<HostValue>& args);

 private:
  std::string className_, name_, signature_;
  std::optional<HostMethod> method_;
};

// The elements of a Java int[] (empty when the value is none or not an int[]).
std::vector<int32_t> intArray(JniHostBridge& bridge, const HostValue& array);
// The bytes of a Java byte[]; nullopt when the value is none or not a byte[].
std::optional<std::string> byteArray(JniHostBridge& bridge, const HostValue& array);
// A Java byte[] holding the bytes; nothing when it cannot be made.
HostValue newByteArray(JniHostBridge& bridge, std::string_view bytes);
// A Java String[] made from UTF-8 texts; nothing when it cannot be made.
HostValue stringArray(JniHostBridge& bridge, const std::vector<std::string>& texts);
// The UTF-8 texts of a Java String[] (a null element reads as ""); nullopt when the value is
// none or not a String[].
std::optional<std::vector<std::string>> strings(JniHostBridge& bridge, const HostValue& array);

// Looks the picture decoder up on the calling thread, which must be one the VM started (the
// game's), so that the engine's own threads, which find no app class by name, decode too.
void keepImageDecoderForThreads();

// A picture sent by the Java side as an int[]: width, height, then width x height pixels in
// Android's ARGB order (not premultiplied), top row first. Into RGBA8; false when the array
// does not hold such a picture.
bool argbToImage(const std::vector<int32_t>& packed, Image& out);

}  // namespace pobbly::android
