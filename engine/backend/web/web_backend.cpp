#include "engine/backend/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/text_input.h"
#include "engine/services/settings_store.h"

namespace pobbly {

namespace {

// Shows the page's text entry over the field (CSS pixels of the canvas), or hides it (width 0).
// clang-format off
EM_JS(void, pobbly_text_entry, (const char* text, const char* placeholder, int maxLength,
                                double left, double top, double width, double height), {
  const entry = Module["pobblyTextEntry"];
  if (!entry) return;
  if (width <= 0) return entry.hide();
  entry.show(UTF8ToString(text), UTF8ToString(placeholder), maxLength, left, top, width, height);
});
// clang-format on

EM_BOOL onAnimationFrame(double timeMs, void* user) {
  // The browser keeps calling for as long as this returns true. The loop holds a bare pointer, so
  // the backend must stay alive until a frame has returned false.
  return static_cast<WebBackend*>(user)->frame(timeMs) ? EM_TRUE : EM_FALSE;
}

}  // namespace

WebBackend::WebBackend(Director& director, std::string canvas) : director_(director), canvas_(std::move(canvas)) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_FALSE;
  // Screenshots and tests read the canvas after the frame.
  attrs.preserveDrawingBuffer = EM_TRUE;
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(canvas_.c_str(), &attrs);
  // Zero or a negative number is an error code. Returning here leaves renderer_ null.
  if (ctx <= 0) {
    error_ = "no WebGL context on " + canvas_ + " (" + std::to_string(static_cast<long>(ctx)) + ")";
    return;
  }
  context_ = ctx;
  emscripten_webgl_make_context_current(ctx);
  renderer_ = std::make_unique<Gles2Renderer>(0, false);
  if (!renderer_->valid()) error_ = renderer_->error();
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(canvas_.c_str(), &w, &h);
  double cw = 0, ch = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &cw, &ch);
  if (cw > 0 && ch > 0) cssWidth_ = cw, cssHeight_ = ch;
  resize(w, h);
  director_.setTextInputListener([this](const TextInputRequest* request) { textInputChanged(request); });
}

WebBackend::~WebBackend() {
  // The listener captured this, so it has to go before the object does.
  director_.setTextInputListener(nullptr);
  pobbly_text_entry("", "", 0, 0, 0, 0, 0);
  if (context_) {
    // Deleting GL objects acts on the current context, so this one is made current, the renderer
    // goes first and the context last.
    emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
    renderer_.reset();
    emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
  }
}

bool WebBackend::start(Application& application) {
  if (!ok()) return false;
  // Only the address is kept: the application must outlive the backend's use of it. It is set
  // before the launch, and visibility does nothing until then.
  application_ = &application;
  if (!application.applicationDidFinishLaunching()) return false;
  emscripten_request_animation_frame_loop(onAnimationFrame, this);
  return true;
}

void WebBackend::resize(int pixelWidth, int pixelHeight) {
  // A canvas without a size keeps the last good frame size.
  if (pixelWidth <= 0 || pixelHeight <= 0) return;
  director_.view().setFrameSize(pixelWidth, pixelHeight);
  double cw = 0, ch = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &cw, &ch);
  if (cw > 0 && ch > 0) cssWidth_ = cw, cssHeight_ = ch;
  // A paused game draws no frames by itself and would otherwise not be redrawn at the new size.
  redraw_ = true;
}

Vec2 WebBackend::toDesign(double cssX, double cssY) const {
  // Events come in CSS pixels; on a high-density screen the canvas has more pixels.
  const DrawingView& view = director_.view();
  // A canvas 960 pixels wide shown at 480 CSS pixels turns cssX = 100 into pixel 200. Without a
  // known CSS size the position is taken as pixels.
  const double px = cssWidth_ > 0 ? cssX * view.frameWidth() / cssWidth_ : cssX;
  const double py = cssHeight_ > 0 ? cssY * view.frameHeight() / cssHeight_ : cssY;
  return view.toDesign(static_cast<float>(px), static_cast<float>(py));
}

void WebBackend::pointer(int kind, int id, double cssX, double cssY) {
  if (background_ || stopped_) return;
  const Vec2 p = toDesign(cssX, cssY);
  switch (kind) {
    case kMouseDown:
      if (mouseDown_) break;
      mouseDown_ = true;
      director_.touchDown(kMouseTouchId, p);
      break;
    case kMouseMove:
      if (mouseDown_) director_.touchMove(kMouseTouchId, p);
      break;
    case kMouseUp:
      if (!mouseDown_) break;
      mouseDown_ = false;
      director_.touchUp(kMouseTouchId, p);
      break;
    case kTouchDown: {
      if (fingers_.count(id)) break;
      const int finger = nextFinger_++;
      fingers_[id] = finger;
      director_.touchDown(finger, p);
      break;
    }
    case kTouchMove:
    case kTouchUp:
    case kTouchCancel: {
      auto it = fingers_.find(id);
      if (it == fingers_.end()) break;
      if (kind == kTouchMove) {
        director_.touchMove(it->second, p);
        break;
      }
      if (kind == kTouchUp)
        director_.touchUp(it->second, p);
      else
        director_.touchCancel(it->second);
      fingers_.erase(it);
      break;
    }
    default:
      break;
  }
}

void WebBackend::textInputChanged(const TextInputRequest* request) {
  if (!request) {
    pobbly_text_entry("", "", 0, 0, 0, 0, 0);
    return;
  }
  // Design points (origin bottom left) to the canvas's CSS pixels (origin top left).
  const Size design = director_.designSize();
  // With a 480 by 854 design shown at 240 by 427 CSS pixels, both scales are 0.5. A field with
  // minX 100 and maxY 800 gets left 50 and top (854 - 800) * 0.5 = 27.
  const double sx = design.width > 0 ? cssWidth_ / design.width : 1;
  const double sy = design.height > 0 ? cssHeight_ / design.height : 1;
  const Rect& a = request->area;
  pobbly_text_entry(request->text.c_str(), request->placeholder.c_str(), request->maxLength, a.minX() * sx,
                    (design.height - a.maxY()) * sy, a.size.width * sx, a.size.height * sy);
}

void WebBackend::replaceText(const std::string& utf8) {
  // The page may still send text after the field has lost focus; it is dropped then.
  if (director_.textInputFocus()) director_.replaceText(utf8);
}

void WebBackend::textReturn() {
  if (director_.textInputFocus()) director_.textReturn();
}

void WebBackend::backKey() {
  if (!background_ && !stopped_) director_.backKey();
}

// Ends the open presses as cancelled, not lifted. Clearing the records also means that a late lift
// from the page finds no press to end.
void WebBackend::cancelTouches() {
  if (mouseDown_) director_.touchCancel(kMouseTouchId);
  mouseDown_ = false;
  for (auto& [touch, id] : fingers_) director_.touchCancel(id);
  fingers_.clear();
}

void WebBackend::visibility(bool visible) {
  if (!application_ || stopped_) return;
  if (!visible && !background_) {
    background_ = true;
    cancelTouches();  // the lifts of these presses may never arrive
    application_->applicationDidEnterBackground();
    // A hidden tab may be closed without another word: what the game wrote is kept now.
    director_.settings().flush();
  } else if (visible && background_) {
    background_ = false;
    redraw_ = true;
    lastMs_ = -1;  // time in the background is not game time
    application_->applicationWillEnterForeground();
  }
}

bool WebBackend::frame(double timeMs) {
  if (director_.hasEnded() || stopped_) return false;
  const double started = emscripten_get_now();
  // The first frame (and the first after the background) runs one step, not the time away.
  const double elapsed = lastMs_ < 0 ? Director::kFrameSeconds : (timeMs - lastMs_) / 1000.0;
  lastMs_ = timeMs;
  pacing_.beginFrame(elapsed);
  while ((!stopAfter_ || steps_ < stopAfter_) && pacing_.takeStep()) {
    if (step_)
      step_();
    else
      director_.step();
    ++steps_;
    if (director_.hasEnded()) return false;
  }
  pacing_.endFrame();
  const int stepped = pacing_.stepsThisFrame();
  if (!background_ && (redraw_ || (stepped > 0 && !director_.isPaused()))) {
    emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
    const DrawingView& view = director_.view();
    renderer_->setViewport(director_.designSize(), view.frameWidth(), view.frameHeight());
    director_.draw(*renderer_, overlay_);
    renderer_->frameShown();
    redraw_ = false;
    ++drawn_;
    lastCost_ = emscripten_get_now() - started;
  }
  return true;
}

}  // namespace pobbly
