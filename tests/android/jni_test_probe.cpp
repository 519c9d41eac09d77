// Test-only entry points (net.qerva.pobbly.HostProbe), built into the desktop JVM's library
// and never into the app's: they let the Java harness see what the library received through
// the JNI host bridge, by running the game's own host operations and handing back the bytes.
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/android/java_platform.h"
#include "engine/backend/android/java_settings_store.h"
#include "engine/backend/android/jni_host_bridge.h"
#include "engine/backend/gles2/egl_offscreen.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/render/font_cache.h"
#include "engine/render/image_io.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/services/audio.h"
#include "engine/services/http_client.h"
#include "engine/services/settings_store.h"
#include "engine/ui/edit_box.h"
#include "game/app/scene_flow.h"
#include "game/guide/guide_steps.h"
#include "game/play/new_game_view.h"
#include "game/scene_kit/basic_activity.h"
#include "game/store/keys.h"
#include "game/store/saved_game.h"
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

// The game scene's layer when the running scene is one, else null.
std::shared_ptr<NewGameView> runningGame() {
  AndroidApp* app = processApp();
  if (Scene* s = app ? app->director().currentScene() : nullptr)
    for (auto& c : s->children())
      if (auto view = std::dynamic_pointer_cast<NewGameView>(c)) return view;
  return nullptr;
}

// The desktop JVM's stand-in for the surface's GL context, current on the harness's thread.
std::unique_ptr<EglOffscreenTarget> gSurface;

jobjectArray toStrings(JNIEnv* env, const std::vector<std::string>& texts) {
  JniHostBridge bridge(processVm());
  HostValue array = android::stringArray(bridge, texts);
  jobject object = JniHostBridge::unwrap(array);
  return object ? static_cast<jobjectArray>(env->NewLocalRef(object)) : nullptr;
}

// The reply the probe's last request got, "" while it waits.
std::string gProbeReply;
bool gProbeAnswered = false;

}  // namespace
}  // namespace pobbly

using namespace pobbly;

extern "C" {

// Makes an offscreen GLES2 context current on the calling thread, as the host's renderer thread
// has its surface's, and has the game draw into its framebuffer, keeping each frame to read.
JNIEXPORT jstring JNICALL Java_net_qerva_pobbly_HostProbe_useOffscreenSurface(JNIEnv* env, jclass, jint width,
                                                                              jint height) {
  std::string why;
  gSurface = EglOffscreenTarget::create(width, height, &why);
  if (!gSurface) return env->NewStringUTF(why.c_str());
  processConfig().outputFramebuffer = gSurface->framebuffer();
  processConfig().keepFrames = true;
  return nullptr;
}

// A picture as the engine's loader gives it: {width, height, then each pixel as R G B A bytes
// in one int}, or null when it cannot be loaded.
JNIEXPORT jintArray JNICALL Java_net_qerva_pobbly_HostProbe_loadImage(JNIEnv* env, jclass, jstring path) {
  Image image;
  if (!loadImage(utf8(env, path), image)) return nullptr;
  std::vector<jint> packed{image.width, image.height};
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    packed.push_back(static_cast<jint>(uint32_t(image.rgba[i]) << 24 | uint32_t(image.rgba[i + 1]) << 16 |
                                       uint32_t(image.rgba[i + 2]) << 8 | image.rgba[i + 3]));
  jintArray out = env->NewIntArray(static_cast<jsize>(packed.size()));
  if (out) env->SetIntArrayRegion(out, 0, static_cast<jsize>(packed.size()), packed.data());
  return out;
}

// Text drawn as the game's labels draw it: {width, height, pixels with coverage, 1 when every
// pixel is white}, or null when the font cannot be had or nothing was drawn.
JNIEXPORT jintArray JNICALL Java_net_qerva_pobbly_HostProbe_renderText(JNIEnv* env, jclass, jstring font, jint size,
                                                                       jstring text) {
  AndroidApp* app = processApp();
  FontFace* face = app ? app->director().fonts().font(utf8(env, font), static_cast<float>(size)) : nullptr;
  Image image;
  if (!face || !face->render(utf8(env, text), image)) return nullptr;
  jint lit = 0, white = 1;
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    if (image.rgba[i + 3]) ++lit;
    if (image.rgba[i] != 255 || image.rgba[i + 1] != 255 || image.rgba[i + 2] != 255) white = 0;
  }
  const jint values[4] = {image.width, image.height, lit, white};
  jintArray out = env->NewIntArray(4);
  if (out) env->SetIntArrayRegion(out, 0, 4, values);
  return out;
}

// "java" when the game's settings live in the Java side's SQLite store, "memory" otherwise.
JNIEXPORT jstring JNICALL Java_net_qerva_pobbly_HostProbe_settingsKind(JNIEnv* env, jclass) {
  AndroidApp* app = processApp();
  if (!app) return nullptr;
  return env->NewStringUTF(dynamic_cast<JavaSettingsStore*>(&app->director().settings()) ? "java" : "memory");
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_setInt(JNIEnv* env, jclass, jstring key, jint value) {
  if (AndroidApp* app = processApp()) app->director().settings().setInt(utf8(env, key), value);
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_setBool(JNIEnv* env, jclass, jstring key, jboolean value) {
  if (AndroidApp* app = processApp()) app->director().settings().setBool(utf8(env, key), value == JNI_TRUE);
}

// Flushes the game's store; the keys still waiting to be saved afterwards.
JNIEXPORT jint JNICALL Java_net_qerva_pobbly_HostProbe_flush(JNIEnv*, jclass) {
  AndroidApp* app = processApp();
  if (!app) return -1;
  app->director().settings().flush();
  return static_cast<jint>(app->director().settings().dirtyKeys().size());
}

// Every key of a store opened afresh on the game's settings file, as rows (type, key, value):
// what a new process would read.
JNIEXPORT jobjectArray JNICALL Java_net_qerva_pobbly_HostProbe_storedRows(JNIEnv* env, jclass) {
  std::string error;
  auto store = JavaSettingsStore::open(processConfig().dataDir + "/settings.db", &error);
  if (!store) return nullptr;
  std::vector<std::string> rows;
  for (const auto& [key, value] : store->values()) JavaSettingsStore::appendRow(rows, key, value);
  store->close();
  return toStrings(env, rows);
}

// Times `rounds` flushes of the game's store, each with `keys` keys changed: nanoseconds in all.
JNIEXPORT jlong JNICALL Java_net_qerva_pobbly_HostProbe_timeFlushes(JNIEnv*, jclass, jint rounds, jint keys) {
  AndroidApp* app = processApp();
  if (!app) return -1;
  SettingsStore& store = app->director().settings();
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < keys; ++k) store.setInt("bench." + std::to_string(k), r);
    store.flush();
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_playEffectAndMusic(JNIEnv*, jclass) {
  if (AndroidApp* app = processApp()) {
    app->director().audio().playEffect("music/click.mp3");
    app->director().audio().playBackgroundMusic("music/musicbg.mp3", true);
  }
}

// Pauses (true) or resumes (false) every sound effect through the engine's audio, then asks for
// the click: what a game's sound does while effects are paused.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_clickWithEffectsPaused(JNIEnv*, jclass, jboolean paused) {
  if (AndroidApp* app = processApp()) {
    AudioEngine& audio = app->director().audio();
    if (paused == JNI_TRUE)
      audio.pauseAllEffects();
    else
      audio.resumeAllEffects();
    audio.playEffect("music/click.mp3");
  }
}

// {width, height} of a picture as the texture cache makes it (its size from its header; the
// pixels wait for its first drawing), or null.
JNIEXPORT jintArray JNICALL Java_net_qerva_pobbly_HostProbe_textureSize(JNIEnv* env, jclass, jstring path) {
  AndroidApp* app = processApp();
  auto tex = app ? app->director().textures().get(utf8(env, path)) : nullptr;
  if (!tex) return nullptr;
  const jint values[2] = {tex->width(), tex->height()};
  jintArray out = env->NewIntArray(2);
  if (out) env->SetIntArrayRegion(out, 0, 2, values);
  return out;
}

// The running game's {state, points owed, coins owed, "Dangqian" and "Jinb" in the store},
// or null without a game scene.
JNIEXPORT jintArray JNICALL Java_net_qerva_pobbly_HostProbe_gameCounts(JNIEnv* env, jclass) {
  auto view = runningGame();
  if (!view) return nullptr;
  const GameProbe p = view->probe();
  SettingsStore& st = processApp()->director().settings();
  const jint values[5] = {p.gameState, p.pendingScore, p.pendingCoins, st.getInt(keys::kDangqian, 0),
                          st.getInt(keys::kJinb, keys::kJinbDefault)};
  jintArray out = env->NewIntArray(5);
  if (out) env->SetIntArrayRegion(out, 0, 5, values);
  return out;
}

// The running game's board in the saved game's text form, or null without a game scene.
JNIEXPORT jstring JNICALL Java_net_qerva_pobbly_HostProbe_gameArchive(JNIEnv* env, jclass) {
  auto view = runningGame();
  return view ? env->NewStringUTF(game::archiveText(view->probe().codes).c_str()) : nullptr;
}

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

// The game's five host text operations, as the base layer runs them: {getImei, getTime,
// getSign, getSetSign, getProofSign of proofSha}, each the bytes received, or null for nothing.
JNIEXPORT jobjectArray JNICALL Java_net_qerva_pobbly_HostProbe_hostTexts(JNIEnv* env, jclass, jstring proofSha) {
  AndroidApp* app = processApp();
  if (!app) return nullptr;
  auto layer = layerOf<NewGameView>(app->director());
  if (!layer) return nullptr;
  std::unique_ptr<char[]> texts[5] = {layer->getImei(), layer->getTime(), layer->getSign(), layer->getSetSign(),
                                      layer->getProofSign(utf8(env, proofSha))};
  jclass bytesClass = env->FindClass("[B");
  if (!bytesClass) return nullptr;
  jobjectArray out = env->NewObjectArray(5, bytesClass, nullptr);
  for (int i = 0; out && i < 5; ++i) {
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

// A request through the director's client, owned by the running game layer: a GET, or a POST
// of body when there is one. The reply records whether it came on the thread that steps the
// world.
JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_HostProbe_httpSend(JNIEnv* env, jclass, jstring url, jbyteArray body) {
  AndroidApp* app = processApp();
  if (!app) return JNI_FALSE;
  auto view = layerOf<NewGameView>(app->director());
  if (!view || !view->isRunning()) return JNI_FALSE;
  gProbeAnswered = false;
  gProbeReply.clear();
  std::string bytes;
  if (body) {
    bytes.resize(static_cast<size_t>(env->GetArrayLength(body)));
    env->GetByteArrayRegion(body, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
  }
  const std::thread::id game = std::this_thread::get_id();
  app->director().http().send({utf8(env, url), "GET INFO", std::move(bytes)}, view, [game](const HttpResponse& r) {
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

// A new plain game, as a player who has finished the first-play guide starts one: through the
// scene change of the result panel's play-again button.
JNIEXPORT void JNICALL Java_net_qerva_pobbly_HostProbe_startPlainGame(JNIEnv*, jclass) {
  AndroidApp* app = processApp();
  if (!app) return;
  SettingsStore& settings = app->director().settings();
  settings.setInt(keys::kJiaocheng, guide::kComplete);
  settings.setInt(keys::kEnter, keys::kEnterNewGame);
  // As the play-again button does: the new game's score starts at 0.
  settings.setInt(keys::kDangqian, 0);
  changeScene(app->director(), SceneChange::PlayAgain);
}

// Whether the running scene's game is over.
JNIEXPORT jboolean JNICALL Java_net_qerva_pobbly_HostProbe_gameOver(JNIEnv*, jclass) {
  auto view = runningGame();
  return view && view->probe().gameState == Over ? JNI_TRUE : JNI_FALSE;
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
