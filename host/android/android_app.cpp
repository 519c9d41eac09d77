/*
 * Drives the game from the host's render loop. The constructor wires the services into the
 * director, surfaceCreated() makes a renderer before the surface entry starts or reloads the
 * application, and drawFrame() turns elapsed real time into fixed steps followed by at most one
 * drawing. Pacing rests on last_, the time of the previous frame, and accumulator_, the time not
 * yet stepped. The configuration picks either the GLES2 or the software renderer.
 */
#include "host/android/android_app.h"

#include <filesystem>
#include <string_view>

#include "engine/backend/gles2/gles2_renderer.h"
#include "engine/backend/headless/software_renderer.h"
#include "engine/render/font_cache.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/jni_host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/sdl_audio.h"
#include "engine/services/settings_store.h"
#include "engine/services/sqlite_settings_store.h"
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
  void write(std::string_view line) override {
    // A string_view need not end in a null byte, so its length is passed as the precision.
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
  // The log comes first because opening the settings and the audio already needs it.
  s.log = makeLog();
  s.settings = openSettingsStoreOrMemory(config_.dataDir + "/settings.db", *s.log);
  if (config_.sdlAudio)
    s.audio = SdlAudio::open(config_.assetsDir, *s.log);
  else
    s.audio = std::make_unique<RecordingAudio>();
  auto host = std::make_unique<JniHostBridge>(vm);
  auto http = std::make_unique<JavaHttpClient>(*host);
  // The raw pointer is taken before ownership moves into the services. The client also keeps a
  // reference to the bridge, which stays valid because moving a unique_ptr does not move the
  // object it owns.
  http_ = http.get();
  s.host = std::move(host);
  s.http = std::move(http);
  s.rankServer = config_.rankServer;
  s.clock = std::make_unique<SystemClock>();
  s.random = std::make_unique<StdRandom>();
  director_ = std::make_unique<Director>(std::move(s), config_.assetsDir);
  entry_ = std::make_unique<SurfaceEntry>(*director_);
  director_->setTextInputListener([this](const TextInputRequest* request) { textInputChanged(request); });

  // With an error code, exists() reports a path it cannot check as missing instead of throwing.
  std::error_code ec;
  for (const std::string& font : config_.fontCandidates) {
    if (std::filesystem::exists(font, ec)) {
      director_->fonts().setFontFile("黑体", font);
      break;
    }
  }
}

// The listener captures this object, and the director is destroyed only after the surface entry
// and the renderers, so it must not call back during the teardown.
AndroidApp::~AndroidApp() { director_->setTextInputListener(nullptr); }

void AndroidApp::textInputChanged(const TextInputRequest* request) {
  HostBridge& host = director_->host();
  constexpr const char* kTextClass = "net/qerva/pobbly/PobblyText";
  if (!request) {
    if (auto close = host.findStatic(kTextClass, "close", "()V")) host.call(*close, nullptr, {});
    return;
  }
  // The arguments must match the signature: two strings and an int. If the method is not found, no
  // dialog opens.
  if (auto open = host.findStatic(kTextClass, "open", "(Ljava/lang/String;Ljava/lang/String;I)V"))
    host.call(*open, nullptr,
              {host.newString(request->text), host.newString(request->placeholder), request->maxLength});
}

Renderer* AndroidApp::renderer() {
  if (gles2_) return gles2_.get();
  if (software_ && software_->valid()) return &software_->renderer();
  return nullptr;
}

void AndroidApp::makeRenderer(int width, int height) {
  if (config_.gles2) {
    if (gles2_) {
      // A later surface keeps the renderer object and tells it that its old context is gone.
      gles2_->contextLost();
    } else {
      gles2_ = std::make_unique<Gles2Renderer>();
    }
    if (!gles2_->valid()) director_->log().write("android: the GLES2 renderer failed: " + gles2_->error());
  } else {
    // A fresh surface, as the host's new GL surface would be: nothing of the old one is kept.
    software_.reset();
    software_ = std::make_unique<SoftwareRenderTarget>(width, height);
  }
}

void AndroidApp::surfaceCreated(int width, int height) {
  ++surfaces_;
  makeRenderer(width, height);
  entry_->surfaceCreated(width, height);
  // Cleared last, so neither the time without a surface nor the reload counts as game time.
  last_.reset();
}

void AndroidApp::surfaceChanged(int width, int height) {
  if (width <= 0 || height <= 0) return;
  director_->view().setFrameSize(width, height);
  // The software target has a fixed size and is replaced when that changes; the GLES2 renderer
  // gets the size from drawFrame() instead.
  if (!config_.gles2 && (!software_ || software_->width() != width || software_->height() != height)) {
    software_ = std::make_unique<SoftwareRenderTarget>(width, height);
  }
}

void AndroidApp::drawFrame() {
  if (!entry_->application()) return;  // no surface yet
  const auto now = std::chrono::steady_clock::now();
  // The first frame after a (re)start runs one step rather than the time spent away.
  accumulator_ += last_ ? std::chrono::duration<double>(now - *last_).count() : Director::kFrameSeconds;
  last_ = now;
  int stepped = 0;
  // Starting from zero, 40 ms runs two steps and carries about 6.7 ms into the next call.
  while (accumulator_ >= Director::kFrameSeconds && stepped < kMaxCatchUpSteps) {
    director_->step();
    accumulator_ -= Director::kFrameSeconds;
    ++stepped;
  }
  // True only when the step limit ended the loop: after a one-second stall four steps run and the
  // remaining 0.93 s or so is dropped.
  if (accumulator_ >= Director::kFrameSeconds) accumulator_ = 0;
  if (director_->hasEnded()) return;

  Renderer* r = renderer();
  if (!r) return;
  const DrawingView& view = director_->view();
  // Set on each drawing, since the frame size or the renderer may have changed since the last one.
  r->setViewport(director_->designSize(), view.frameWidth(), view.frameHeight());
  director_->draw(*r);
}

void AndroidApp::pause() {
  if (GameApplication* app = entry_->application()) app->applicationDidEnterBackground();
  // Flushed after the application's handler, so that settings it writes are included.
  director_->settings().flush();
}

void AndroidApp::resume() {
  // Time in the background is not game time.
  last_.reset();
  // With both cleared, the next frame runs exactly one step.
  accumulator_ = 0;
  if (GameApplication* app = entry_->application()) app->applicationWillEnterForeground();
}

void AndroidApp::backKey() { director_->backKey(); }

void AndroidApp::touch(TouchPhase phase, int id, float x, float y) {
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
    // A cancelled touch is identified by its id alone; the position is ignored.
    case TouchPhase::Cancel:
      director_->touchCancel(id);
      break;
  }
}

}  // namespace pobbly
