/*
 * Connects the Android host's calls to one director. The constructor builds the services and the
 * director; the first surfaceCreated makes the renderer and then starts the application through
 * the surface entry. From then on drawFrame turns elapsed time into fixed steps and draws, while
 * touches, keys and dialog answers are passed to the director between frames. last_ and
 * accumulator_ hold the pacing, and both surfaceCreated and resume clear last_ so that time away
 * is not counted.
 */
#include "host/android/android_app.h"

#include <string_view>

#include "engine/backend/android/java_audio.h"
#include "engine/backend/android/java_platform.h"
#include "engine/backend/android/java_settings_store.h"
#include "engine/backend/android/jni_host_bridge.h"
#include "engine/backend/gles2/gles2_renderer.h"
#include "engine/render/font_cache.h"
#include "engine/render/texture.h"
#include "engine/services/clock.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "engine/ui/edit_box.h"
#include "game/app/save_on_close.h"
#include "game/scene_kit/game_services.h"
#include "host/android/java_http_client.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace pobbly {

namespace {

#ifdef __ANDROID__
// Debugging output goes to logcat under the tag "pobbly".
class AndroidLog : public Log {
 public:
  // A string_view need not end in a zero byte, so its length is passed as the precision.
  void write(std::string_view line) override {
    __android_log_print(ANDROID_LOG_DEBUG, "pobbly", "%.*s", int(line.size()), line.data());
  }
};
#endif

std::unique_ptr<Log> makeLog() {
#ifdef __ANDROID__
  return std::make_unique<AndroidLog>();
#else
  return std::make_unique<StderrLog>();
#endif
}

}  // namespace

AndroidApp::AndroidApp(JavaVM* vm, AndroidAppConfig config) : config_(std::move(config)) {
  Services s;
  // The log comes first because opening the settings store writes to it. The HTTP client is built
  // on the host bridge, so the bridge is made before it, and http_ is taken before ownership moves
  // on to the director.
  s.log = makeLog();
  s.settings = openJavaSettingsStoreOrMemory(config_.dataDir + "/settings.db", *s.log);
  s.audio = std::make_unique<JavaAudio>(config_.assetsDir);
  auto host = std::make_unique<JniHostBridge>(vm);
  auto http = std::make_unique<JavaHttpClient>(*host);
  http_ = http.get();
  s.host = std::move(host);
  s.http = std::move(http);
  s.app = std::make_unique<GameServices>(config_.rankServer);
  s.clock = std::make_unique<SystemClock>();
  s.random = std::make_unique<StdRandom>();
  director_ = std::make_unique<Director>(std::move(s), config_.assetsDir);
  entry_ = std::make_unique<SurfaceEntry>(*director_);
  director_->setTextInputListener([this](const TextInputRequest* request) { textInputChanged(request); });
  director_->addFrameHook([this] { endAnsweredEditing(); });
  director_->fonts().setFontFile("黑体", kSystemCjkFont);
}

// The listener captures this and reaches the host through director_, so it is removed before the
// members begin to go, lest a field losing focus during teardown call back into a half-destroyed
// object.
AndroidApp::~AndroidApp() { director_->setTextInputListener(nullptr); }

// A null request closes the dialog and any other opens it with the field's text, placeholder and
// length limit. If the Java method is not found, nothing is called.
void AndroidApp::textInputChanged(const TextInputRequest* request) {
  HostBridge& host = director_->host();
  constexpr const char* kTextClass = "net/qerva/pobbly/PobblyText";
  if (!request) {
    if (auto close = host.findStatic(kTextClass, "close", "()V")) host.call(*close, nullptr, {});
    return;
  }
  if (auto open = host.findStatic(kTextClass, "open", "(Ljava/lang/String;Ljava/lang/String;I)V"))
    host.call(*open, nullptr,
              {host.newString(request->text), host.newString(request->placeholder), request->maxLength});
}

Renderer* AndroidApp::renderer() { return gles2_.get(); }

void AndroidApp::makeRenderer() {
  // A later surface keeps the same renderer object and tells it that its context is lost, so a
  // pointer obtained from renderer() stays good.
  if (gles2_) {
    gles2_->contextLost();
  } else {
    gles2_ = std::make_unique<Gles2Renderer>(config_.outputFramebuffer, config_.keepFrames);
  }
  if (!gles2_->valid()) director_->log().write("android: the GLES2 renderer failed: " + gles2_->error());
}

void AndroidApp::surfaceCreated(int width, int height) {
  ++surfaces_;
  if (!entry_->application()) {
    // The first screen's pictures decode on threads of their own while the renderer is made
    // and the application launches, as the desktop window's do.
    android::keepImageDecoderForThreads();
    // A temporary application serves only to name the pictures; the one that runs is created by
    // the surface entry below.
    director_->textures().decodeAhead(GameApplication(*director_).firstScreenPictures());
  }
  // The renderer must be ready on the new context before the entry launches the application or
  // reloads its textures.
  makeRenderer();
  entry_->surfaceCreated(width, height);
  last_.reset();
}

void AndroidApp::surfaceChanged(int width, int height) {
  // An empty size is ignored and the last usable one stays, since touches and the viewport are
  // worked out from it.
  if (width <= 0 || height <= 0) return;
  director_->view().setFrameSize(width, height);
}

void AndroidApp::drawFrame() {
  if (entry_->application()) {
    const auto now = std::chrono::steady_clock::now();
    // The first frame after a (re)start runs one step rather than the time spent away.
    accumulator_ += last_ ? std::chrono::duration<double>(now - *last_).count() : Director::kFrameSeconds;
    last_ = now;
    int stepped = 0;
    // Whole steps are taken and the rest is kept for the next frame: 40 ms gives two steps of 16.7
    // ms and carries about 6.7 ms over.
    while (accumulator_ >= Director::kFrameSeconds && stepped < kMaxCatchUpSteps) {
      director_->step();
      accumulator_ -= Director::kFrameSeconds;
      ++stepped;
    }
    // A full step still owed here means the cap was hit. After a 200 ms stall four steps run and
    // the remaining 133 ms or so are dropped, so the game does not race to catch up.
    if (accumulator_ >= Director::kFrameSeconds) accumulator_ = 0;
  }

  Renderer* r = renderer();
  if (!r) return;
  const DrawingView& view = director_->view();
  r->setViewport(director_->designSize(), view.frameWidth(), view.frameHeight());
  if (!entry_->application() || director_->hasEnded()) {
    // The host swaps the buffer after every call: without a game to draw it shows black, not
    // whatever the buffer held.
    r->beginFrame(Color4{0, 0, 0, 255});
    r->endFrame();
    return;
  }
  director_->draw(*r);
}

void AndroidApp::pause() {
  if (GameApplication* app = entry_->application()) app->applicationDidEnterBackground();
  // Flushed after the application has gone to the background, so settings it changes on the way
  // are included. This happens even before an application exists.
  director_->settings().flush();
}

bool AndroidApp::stop() { return saveGameInPlay(*director_, AfterSave::GoesOn); }

void AndroidApp::resume() {
  // Time in the background is not game time.
  last_.reset();
  accumulator_ = 0;
  if (GameApplication* app = entry_->application()) app->applicationWillEnterForeground();
}

void AndroidApp::backKey() { director_->backKey(); }

void AndroidApp::textEntered(std::string text) {
  director_->replaceText(std::move(text));
  // Only a flag is set here: ending the editing at once would take the focus away before the text
  // has reached the field.
  dialogAnswered_ = true;
}

void AndroidApp::textCancelled() { dialogAnswered_ = true; }

void AndroidApp::endAnsweredEditing() {
  if (!dialogAnswered_) return;
  dialogAnswered_ = false;
  // The dialog is gone: the field stops editing (its caret stops), and closing the dialog
  // again is harmless.
  if (auto* field = dynamic_cast<EditBox*>(director_->textInputFocus())) field->detachWithIME();
}

void AndroidApp::touch(TouchPhase phase, int id, float x, float y) {
  // Surface pixels become design points under the current frame size, so the game sees the same
  // coordinates on any screen.
  const Vec2 p = director_->view().toDesign(x, y);
  switch (phase) {
    case TouchPhase::Down:
      director_->touchDown(id, p);
      break;
    case TouchPhase::Move:
      director_->touchMove(id, p);
      break;
    case TouchPhase::Up:
      director_->touchUp(id, p);
      break;
    case TouchPhase::Cancel:
      director_->touchCancel(id);
      break;
  }
}

}  // namespace pobbly
