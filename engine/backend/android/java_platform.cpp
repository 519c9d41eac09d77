/*
 * Copies data between Java arrays and C++ containers, turns packed pixels into an RGBA picture,
 * and keeps the process's VM pointer. The readers borrow the Java object behind a host value,
 * check its class before casting it, and copy the elements out. The makers build a local array,
 * wrap it in a global reference for the caller and drop the local. A Java exception cleared on the
 * way shows up as an empty result.
 */
#include "engine/backend/android/java_platform.h"

#include <atomic>

namespace pobbly::android {

namespace {

// Atomic because picture-decoding threads read it as well as the game's thread.
std::atomic<JavaVM*> gVm{nullptr};

// Most JNI calls are undefined while an exception is pending, so the helpers below ask this before
// they go on.
bool threw(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// True when the object is an instance of the named array class ("[I", "[B", ...).
bool isA(JNIEnv* env, jobject object, const char* arrayClass) {
  jclass cls = env->FindClass(arrayClass);
  if (threw(env) || !cls) return false;
  const bool is = env->IsInstanceOf(object, cls);
  env->DeleteLocalRef(cls);
  return is;
}

}  // namespace

void setJavaVm(JavaVM* vm) { gVm.store(vm); }
JavaVM* javaVm() { return gVm.load(); }

// The lookup happens on the first call and is kept; a failed one is not, so the next call tries
// again. Nothing locks method_, so calls on one instance must not overlap.
HostValue JavaStatic::call(JniHostBridge& bridge, const std::vector<HostValue>& args) {
  if (!method_) method_ = bridge.findStatic(className_, name_, signature_);
  if (!method_) return {};
  return bridge.call(*method_, nullptr, args);
}

std::vector<int32_t> intArray(JniHostBridge& bridge, const HostValue& array) {
  JNIEnv* env = bridge.env();
  jobject object = JniHostBridge::unwrap(array);
  // The class check must come before the cast: JNI does not verify it, and an array call on
  // another kind of object is undefined.
  if (!env || !object || !isA(env, object, "[I")) return {};
  auto ints = static_cast<jintArray>(object);
  std::vector<int32_t> out(static_cast<size_t>(env->GetArrayLength(ints)));
  if (!out.empty())
    env->GetIntArrayRegion(ints, 0, static_cast<jsize>(out.size()), reinterpret_cast<jint*>(out.data()));
  if (threw(env)) return {};
  return out;
}

// Returning nullopt rather than "" lets a caller tell a missing array from a Java array of length
// zero.
std::optional<std::string> byteArray(JniHostBridge& bridge, const HostValue& array) {
  JNIEnv* env = bridge.env();
  jobject object = JniHostBridge::unwrap(array);
  if (!env || !object || !isA(env, object, "[B")) return std::nullopt;
  auto bytes = static_cast<jbyteArray>(object);
  std::string out(static_cast<size_t>(env->GetArrayLength(bytes)), '\0');
  if (!out.empty())
    env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
  if (threw(env)) return std::nullopt;
  return out;
}

HostValue newByteArray(JniHostBridge& bridge, std::string_view bytes) {
  JNIEnv* env = bridge.env();
  if (!env) return {};
  jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
  if (threw(env) || !array) return {};
  if (!bytes.empty())
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
  HostValue out = threw(env) ? HostValue{} : bridge.wrap(env, array);
  env->DeleteLocalRef(array);
  return out;
}

HostValue stringArray(JniHostBridge& bridge, const std::vector<std::string>& texts) {
  JNIEnv* env = bridge.env();
  if (!env) return {};
  jclass stringClass = env->FindClass("java/lang/String");
  if (threw(env) || !stringClass) return {};
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
  // The array keeps its element class alive by itself, so the local reference can go at once.
  env->DeleteLocalRef(stringClass);
  if (threw(env) || !array) return {};
  for (size_t i = 0; i < texts.size(); ++i) {
    // Through the bridge's UTF-8 conversion: JNI's NewStringUTF would mangle characters
    // beyond the Basic Multilingual Plane.
    HostValue s = bridge.newString(texts[i]);
    jobject text = JniHostBridge::unwrap(s);
    if (!text) {
      env->DeleteLocalRef(array);
      return {};
    }
    env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
  }
  HostValue out = threw(env) ? HostValue{} : bridge.wrap(env, array);
  env->DeleteLocalRef(array);
  return out;
}

std::optional<std::vector<std::string>> strings(JniHostBridge& bridge, const HostValue& array) {
  JNIEnv* env = bridge.env();
  jobject object = JniHostBridge::unwrap(array);
  if (!env || !object || !isA(env, object, "[Ljava/lang/String;")) return std::nullopt;
  auto items = static_cast<jobjectArray>(object);
  const jsize n = env->GetArrayLength(items);
  std::vector<std::string> out(static_cast<size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    jobject item = env->GetObjectArrayElement(items, i);
    if (threw(env)) return std::nullopt;
    // A null element keeps its slot as "", so later texts stay at their Java index; readers that
    // group elements by position depend on this.
    if (!item) continue;
    HostValue text = bridge.wrap(env, item);
    // Freed in each round, so a long array does not fill the thread's local reference table.
    env->DeleteLocalRef(item);
    std::vector<char> bytes = bridge.getBytes(text, "UTF-8");
    out[static_cast<size_t>(i)].assign(bytes.begin(), bytes.end());
  }
  return out;
}

bool argbToImage(const std::vector<int32_t>& packed, Image& out) {
  out = Image{};
  if (packed.size() < 2) return false;
  const int64_t w = packed[0], h = packed[1];
  // The product is taken in 64 bits, so two large int sizes cannot overflow it. For example, {2,
  // 1, p, q} has 4 - 2 = 2 pixels and 2 * 1 = 2, so it passes; one pixel fewer or more is refused,
  // with out left as an empty picture.
  if (w <= 0 || h <= 0 || static_cast<int64_t>(packed.size()) - 2 != w * h) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.resize(static_cast<size_t>(w * h) * 4);
  uint8_t* p = out.rgba.data();
  for (size_t i = 2; i < packed.size(); ++i) {
    // Unsigned, so the shifts bring in no sign bits. 0x80FF4020 is written as FF, 40, 20, 80: red,
    // green, blue, then alpha.
    const auto argb = static_cast<uint32_t>(packed[i]);
    *p++ = static_cast<uint8_t>(argb >> 16);
    *p++ = static_cast<uint8_t>(argb >> 8);
    *p++ = static_cast<uint8_t>(argb);
    *p++ = static_cast<uint8_t>(argb >> 24);
  }
  return true;
}

}  // namespace pobbly::android
