// Pictures on Android: decoded by the platform's BitmapFactory straight from the APK's assets
// (net.qerva.pobbly.PobblyAssets.decodeImage), and PNGs written by Bitmap.compress
// (PobblyAssets.savePng). Pixels cross as one int[] of ARGB values, not premultiplied.
//
// Pictures are decoded on the game's thread and on threads of the engine's own (the first
// screen's, decoded ahead while the renderer is made). Such a thread is attached to the VM for
// its decoding and detached as it ends (endImageThread). A thread attached from native code
// finds only the system's classes by name, so the decoder's method is looked up once, on the
// game's thread (keepImageDecoderForThreads), and kept for every thread.
#include <mutex>

#include "engine/backend/android/java_platform.h"
#include "engine/render/image_io.h"
#include "engine/render/image_size.h"

namespace pobbly {

namespace {

std::mutex gDecoderMutex;
std::optional<HostMethod> gDecoder;  // PobblyAssets.decodeImage, once found
thread_local bool tAttachedHere = false;

std::optional<HostMethod> decoder(JniHostBridge& bridge) {
  std::lock_guard lock(gDecoderMutex);
  if (!gDecoder) gDecoder = bridge.findStatic("net/qerva/pobbly/PobblyAssets", "decodeImage", "(Ljava/lang/String;)[I");
  return gDecoder;
}

// Where the VM writes the new thread's environment: JNIEnv** in the NDK's jni.h, void** in the
// JDK's; this converts to whichever the call takes.
struct EnvOut {
  JNIEnv** env;
  operator JNIEnv**() const { return env; }
  operator void**() const { return reinterpret_cast<void**>(env); }
};

// A thread the VM does not know yet is attached (a daemon, so it never holds the VM up).
void attachThisThread() {
  JavaVM* vm = android::javaVm();
  JNIEnv* env = nullptr;
  if (!vm || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK) return;
  JavaVMAttachArgs args{JNI_VERSION_1_4, const_cast<char*>("pobbly-decode"), nullptr};
  if (vm->AttachCurrentThreadAsDaemon(EnvOut{&env}, &args) == JNI_OK) tAttachedHere = true;
}

}  // namespace

namespace android {

void keepImageDecoderForThreads() {
  JniHostBridge bridge = android::bridge();
  decoder(bridge);
}

}  // namespace android

bool loadImage(const std::string& file, Image& out, std::string* error) {
  out = Image{};
  std::string why;
  if (!pictureSizeAllowed(file, &why)) {
    if (error) *error = file + ": " + why;
    return false;
  }
  attachThisThread();
  JniHostBridge bridge = android::bridge();
  std::optional<HostMethod> decode = decoder(bridge);
  HostValue pixels = decode ? bridge.call(*decode, nullptr, {bridge.newString(file)}) : HostValue{};
  if (!android::argbToImage(android::intArray(bridge, pixels), out)) {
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

void endImageThread() {
  if (!tAttachedHere) return;
  tAttachedHere = false;
  if (JavaVM* vm = android::javaVm()) vm->DetachCurrentThread();
}

}  // namespace pobbly
