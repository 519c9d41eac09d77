// Test-only entry points (net.qerva.pobbly.HostProbe), built into the desktop JVM's library
// and never into the app's: they let the Java harness see what the library received through
// the JNI host bridge, by running the game's own host operations and handing back the bytes.
#include <jni.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "engine/services/http_client.h"
#include "engine/services/jni_host_bridge.h"
#include "engine/services/settings_store.h"
#include "engine/ui/edit_box.h"
#include "game/app/basic_activity.h"
#include "game/board/new_game_view.h"
#include "game/store/keys.h"
#include "host/android/android_app.h"
#include "host/android/process_app.h"

namespace pobbly {
namespace {

std::string utf8(JNIEnv* env, jstring s) {
  if (!s) return {};
  JniHostBridge bridge(processVm());
  std::vector<char> bytes = bridge.getBytes(bridge.wrap(env, s), "UTF-8");
  return std::string(bytes.begin(), bytes.end());
}

jbyteArray toBytes(JNIEnv* env, const char* text) {
  if (!text) return nullptr;
  const auto n = static_cast<jsize>(std::strlen(text));
  jbyteArray out = env->NewByteArray(n);
  if (out) env->SetByteArrayRegion(out, 0, n, reinterpret_cast<const jbyte*>(text));
  return out;
}

// The layer of the running scene of type T; a fresh one (not in any scene) when the running
// scene has none, so the host operations can be run from any scene.
template <class T>
std::shared_ptr<T> layerOf(Director& d) {
  if (Scene* s = d.currentScene())
    for (auto& c : s->children())
      if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
  return T::create(d);
}

// The reply the probe's last request got, "" while it waits.
std::string gProbeReply;
bool gProbeAnswered = false;

}  // namespace
}  // namespace pobbly

using namespace pobbly;

extern "C" {

JNIEXPORT jint JNICALL Java_net_qerva_pobbly_HostProbe_applications(JNIEnv*, jclass) {
  return processApp() ? processApp()->entry().applicationsCreated() : 0;
}

JNIEXPORT jint JNICALL Java_net_qerva_pobbly_HostProbe_surfaces(JNIEnv*, jclass) {
  return processApp() ? processApp()->surfacesCreated() : 0;
}

// An identity of the running scene, to tell whether a surface entry replaced it.
JNIEXPORT jlong JNICALL Java_net_qerva_pobbly_HostProbe_runningScene(JNIEnv*, jclass) {
  AndroidApp* app = processApp();
  return app ? static_cast<jlong>(reinterpret_cast<intptr_t>(app->director().runningScene())) : 0;
}

JNIEXPORT jint JNICALL Java_net_qerva_pobbly_HostProbe_posted(JNIEnv* env, jclass, jstring name) {
  AndroidApp* app = processApp();
  if (!app) return 0;
  const auto& posted = app->director().notifications().posted();
  return static_cast<jint>(std::count(posted.begin(), posted.end(), utf8(env, name)));
}

JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_HostProbe_paused(JNIEnv*, jclass) {
  return processApp() && processApp()->director().isPaused() ? JNI_TRUE : JNI_FALSE;
}

// Steps the world by whole frames, independent of the wall clock.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_advance(JNIEnv*, jclass, jint frames) {
  if (AndroidApp* app = processApp())
    for (int i = 0; i < frames; ++i) app->director().step();
}

// {width, height, pixels that are not black} of the last frame drawn, or null.
JNIEXPORT jintArray JNICALL Java_net_qerva_pobbly_HostProbe_lastFrame(JNIEnv* env, jclass) {
  AndroidApp* app = processApp();
  Image frame;
  if (!app || !app->renderer() || !app->renderer()->readPixels(frame)) return nullptr;
  jint lit = 0;
  for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
    if (frame.rgba[i] || frame.rgba[i + 1] || frame.rgba[i + 2]) ++lit;
  const jint values[3] = {frame.width, frame.height, lit};
  jintArray out = env->NewIntArray(3);
  if (out) env->SetIntArrayRegion(out, 0, 3, values);
  return out;
}

// The player's name (UTF-8) and best score, as the score upload's signature call reads them.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_setPlayer(JNIEnv* env, jclass, jbyteArray name, jint best) {
  AndroidApp* app = processApp();
  if (!app || !name) return;
  std::string text(static_cast<size_t>(env->GetArrayLength(name)), '\0');
  env->GetByteArrayRegion(name, 0, static_cast<jsize>(text.size()), reinterpret_cast<jbyte*>(text.data()));
  app->director().settings().setString(keys::kName, text);
  app->director().settings().setInt(keys::kMaxNum, best);
}

// The game's four host text operations, as the base layer runs them: {getImei, getTime,
// getSign, getSetSign}, each the bytes received, or null for nothing.
JNIEXPORT jobjectArray JNICALL Java_net_qerva_pobbly_HostProbe_hostTexts(JNIEnv* env, jclass) {
  AndroidApp* app = processApp();
  if (!app) return nullptr;
  auto layer = layerOf<NewGameView>(app->director());
  if (!layer) return nullptr;
  std::unique_ptr<char[]> texts[4] = {layer->getImei(), layer->getTime(), layer->getSign(), layer->getSetSign()};
  jclass bytesClass = env->FindClass("[B");
  if (!bytesClass) return nullptr;
  jobjectArray out = env->NewObjectArray(4, bytesClass, nullptr);
  for (int i = 0; out && i < 4; ++i) {
    jbyteArray b = toBytes(env, texts[i].get());
    env->SetObjectArrayElement(out, i, b);
    if (b) env->DeleteLocalRef(b);
  }
  env->DeleteLocalRef(bytesClass);
  return out;
}

// Whether the bridge finds the static method.
JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_HostProbe_hasStatic(JNIEnv* env, jclass, jstring cls, jstring name,
                                                                     jstring sig) {
  AndroidApp* app = processApp();
  if (!app) return JNI_FALSE;
  auto m = app->director().host().findStatic(utf8(env, cls), utf8(env, name), utf8(env, sig));
  return m ? JNI_TRUE : JNI_FALSE;
}

// Finds and calls a static method of no arguments through the bridge, as the game does, and
// returns the text it gave (JstringToChar's bytes), or null for nothing.
JNIEXPORT jbyteArray JNICALL Java_net_qerva_pobbly_HostProbe_callStaticText(JNIEnv* env, jclass, jstring cls,
                                                                            jstring name, jstring sig) {
  AndroidApp* app = processApp();
  if (!app) return nullptr;
  HostBridge& host = app->director().host();
  auto m = host.findStatic(utf8(env, cls), utf8(env, name), utf8(env, sig));
  if (!m) return nullptr;
  HostValue result = host.call(*m, nullptr, {});
  auto text = BasicActivity::JstringToChar(host, result);
  return toBytes(env, text.get());
}

// The two share buttons' operations with the game's final score set to score.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_share(JNIEnv*, jclass, jint score) {
  AndroidApp* app = processApp();
  if (!app) return;
  auto view = layerOf<NewGameView>(app->director());
  if (!view) return;
  const int32_t saved = view->probe().finalScore;
  view->setCounts({.finalScore = score});
  view->SendToFriendS();
  view->SendToQuan();
  view->setCounts({.finalScore = saved});
}

// A GET through the director's client, owned by the running game layer. The reply records
// whether it came on the thread that steps the world.
JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_HostProbe_httpGet(JNIEnv* env, jclass, jstring url) {
  AndroidApp* app = processApp();
  if (!app) return JNI_FALSE;
  auto view = layerOf<NewGameView>(app->director());
  if (!view || !view->isRunning()) return JNI_FALSE;
  gProbeAnswered = false;
  gProbeReply.clear();
  const std::thread::id game = std::this_thread::get_id();
  app->director().http().send({utf8(env, url), "GET INFO"}, view, [game](const HttpResponse& r) {
    gProbeAnswered = true;
    if (std::this_thread::get_id() != game)
      gProbeReply = "answered off the game's thread";
    else if (r.succeeded)
      gProbeReply = "ok " + std::to_string(r.status) + " " + r.body;
    else
      gProbeReply = "failed " + r.error;
  });
  return JNI_TRUE;
}

JNIEXPORT jstring JNICALL Java_net_qerva_pobbly_HostProbe_httpReply(JNIEnv* env, jclass) {
  return gProbeAnswered ? env->NewStringUTF(gProbeReply.c_str()) : nullptr;
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_openNameEntry(JNIEnv*, jclass) {
  if (AndroidApp* app = processApp())
    if (auto view = layerOf<NewGameView>(app->director()); view && view->isRunning()) view->InPutGameName();
}

JNIEXPORT jbyteArray JNICALL Java_net_qerva_pobbly_HostProbe_nameFieldText(JNIEnv* env, jclass) {
  AndroidApp* app = processApp();
  if (!app) return nullptr;
  auto view = layerOf<NewGameView>(app->director());
  if (!view || !view->nameField()) return nullptr;
  return toBytes(env, view->nameField()->text().c_str());
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_confirmName(JNIEnv*, jclass) {
  if (AndroidApp* app = processApp())
    if (auto view = layerOf<NewGameView>(app->director())) view->UpRank();
}

// Calls that do not fit their method: the share method on an object of another class, with a
// text for its integer, with no argument; setSign with an integer for its name. None may
// reach Java (a JNI call of that kind would bring the VM down).
JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_misfitCalls(JNIEnv*, jclass) {
  AndroidApp* app = processApp();
  if (!app) return;
  HostBridge& host = app->director().host();
  auto getter = host.findStatic("net/qerva/pobbly/PobblyMM", "returnObject", "()Ljava/lang/Object;");
  if (!getter) return;
  HostValue sharer = host.call(*getter, nullptr, {});
  HostValue text = host.newString("12345");
  if (auto share = host.findInstance(sharer, "ShareQuan", "(I)V")) {
    host.call(*share, &text, {int32_t{1}});
    host.call(*share, &sharer, {text});
    host.call(*share, &sharer, {});
    host.call(*share, nullptr, {int32_t{2}});
  }
  if (auto sign = host.findStatic("net/qerva/pobbly/PobblyMM", "setSign", "(Ljava/lang/String;I)Ljava/lang/String;"))
    host.call(*sign, nullptr, {int32_t{3}, int32_t{4}});
}

}  // extern "C"
