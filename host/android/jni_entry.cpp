// The library's entry points for the Java side (net.qerva.pobbly.PobblyNative): the load hook,
// the renderer's surface entry and the render loop, input and lifecycle calls. All but
// nativeConfigure are called on the renderer's thread, which is the engine's main thread.
#include <jni.h>

#include <string>
#include <vector>

#include "engine/backend/android/java_platform.h"
#include "engine/backend/android/jni_host_bridge.h"
#include "host/android/android_app.h"
#include "host/android/java_http_client.h"
#include "host/android/process_app.h"

namespace pobbly {

namespace {

AndroidAppConfig gConfig;
// Never deleted: the game lives until the process ends, and tearing it down from a static
// destructor would call into a VM that may already be gone.
AndroidApp* gApp = nullptr;

std::string utf8(JNIEnv* env, jstring s) {
  if (!s) return {};
  JniHostBridge bridge = android::bridge();
  std::vector<char> bytes = bridge.getBytes(bridge.wrap(env, s), "UTF-8");
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

AndroidApp* processApp() { return gApp; }
JavaVM* processVm() { return android::javaVm(); }
AndroidAppConfig& processConfig() { return gConfig; }

}  // namespace pobbly

using pobbly::gApp;

extern "C" {

// The load hook: keeps the VM for the host bridge and the platform pieces, and asks for JNI 1.4
// (0x00010004).
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  pobbly::android::setJavaVm(vm);
  return JNI_VERSION_1_4;
}

// Where the asset pack is among the APK's assets ("pack"), where the app's private files are,
// and the rank server's address (empty for none); called once before the surface exists.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeConfigure(JNIEnv* env, jclass, jstring assetsDir,
                                                                          jstring dataDir, jstring rankServer) {
  pobbly::gConfig.assetsDir = pobbly::utf8(env, assetsDir);
  pobbly::gConfig.dataDir = pobbly::utf8(env, dataDir);
  pobbly::gConfig.rankServer = pobbly::utf8(env, rankServer);
  while (!pobbly::gConfig.rankServer.empty() && pobbly::gConfig.rankServer.back() == '/')
    pobbly::gConfig.rankServer.pop_back();
}

// From PobblyHttp's background threads: request id has finished. The reply waits for the next
// frame's HTTP pump on the game's thread.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeHttpDone(JNIEnv* env, jclass, jint id, jboolean ok,
                                                                         jint status, jbyteArray body, jstring error) {
  if (!gApp) return;
  pobbly::HttpResponse r;
  r.succeeded = ok == JNI_TRUE;
  r.status = status;
  if (body) {
    r.body.resize(static_cast<size_t>(env->GetArrayLength(body)));
    env->GetByteArrayRegion(body, 0, static_cast<jsize>(r.body.size()), reinterpret_cast<jbyte*>(r.body.data()));
  }
  // The error texts are plain ASCII; no bridge is made on this thread for them.
  if (error) {
    const char* chars = env->GetStringUTFChars(error, nullptr);
    if (chars) r.error = chars;
    if (chars) env->ReleaseStringUTFChars(error, chars);
  }
  gApp->http().finished(static_cast<uint32_t>(id), std::move(r));
}

// The platform's text dialog was confirmed: its whole text goes to the field with the focus.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeTextEntered(JNIEnv* env, jclass, jstring text) {
  if (gApp) gApp->textEntered(pobbly::utf8(env, text));
}

// The text dialog's Cancel: the field keeps its text and stops editing.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeTextCancelled(JNIEnv*, jclass) {
  if (gApp) gApp->textCancelled();
}

// The surface entry: the drawing surface has been created, width x height pixels.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeInit(JNIEnv*, jclass, jint width, jint height) {
  if (!gApp) gApp = new pobbly::AndroidApp(pobbly::android::javaVm(), pobbly::gConfig);
  gApp->surfaceCreated(width, height);
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeResize(JNIEnv*, jclass, jint width, jint height) {
  if (gApp) gApp->surfaceChanged(width, height);
}

// One turn of the render loop; false once the game has ended, when the host should finish.
JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_PobblyNative_nativeDrawFrame(JNIEnv*, jclass) {
  if (!gApp) return JNI_TRUE;
  gApp->drawFrame();
  return gApp->director().hasEnded() ? JNI_FALSE : JNI_TRUE;
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativePause(JNIEnv*, jclass) {
  if (gApp) gApp->pause();
}

// The activity has stopped: a game in play is saved (and goes on if the player comes back).
JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_PobblyNative_nativeStop(JNIEnv*, jclass) {
  return gApp && gApp->stop() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeResume(JNIEnv*, jclass) {
  if (gApp) gApp->resume();
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeBackKey(JNIEnv*, jclass) {
  if (gApp) gApp->backKey();
}

// phase: 0 down, 1 move, 2 up, 3 cancel; x, y in surface pixels from the top left.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_PobblyNative_nativeTouch(JNIEnv*, jclass, jint phase, jint id, jfloat x,
                                                                      jfloat y) {
  if (!gApp || phase < 0 || phase > 3) return;
  gApp->touch(static_cast<pobbly::AndroidApp::TouchPhase>(phase), id, x, y);
}

}  // extern "C"
