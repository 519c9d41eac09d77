#include "engine/backend/sdl/sdl_backend.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/backend/screenshot_path.h"
#include "engine/backend/sdl/png_writer.h"
#include "engine/core/action.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/step_accumulator.h"
#include "engine/render/texture.h"

namespace pobbly {

namespace {

constexpr int kDesignW = 480;
constexpr int kDesignH = 854;
// The least time before the next step in which a waiting picture is decoded ahead (a large
// picture takes a few milliseconds).
constexpr double kUploadAheadMargin = 0.008;

}  // namespace

SdlVideoHold::SdlVideoHold() {
  // SIGINT and SIGTERM are the host's to handle (quitRequested), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (!ok_) error_ = SDL_GetError();
}

SdlVideoHold::~SdlVideoHold() {
  if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SdlBackend::SdlBackend(Director& director, SdlBackendOptions options)
    : director_(director), options_(std::move(options)), video_(std::make_unique<SdlVideoHold>()) {
  if (!video_->ok()) {
    error_ = video_->error();
    return;
  }
  // Touches reach the game as touches and clicks as the mouse finger, never both for one press.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

  // The first click on a window without the focus both focuses it and reaches the game.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  director_.view().setKeepProportion(true);

  int w = options_.width, h = options_.height;
  const bool fitToScreen = w <= 0 || h <= 0;
  SDL_Rect usable{0, 0, kDesignW, kDesignH};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    usable = {0, 0, kDesignW, kDesignH};
  if (fitToScreen) fitDesign(usable.w, usable.h, w, h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    error_ = SDL_GetError();
    return;
  }
  windowedW_ = w;
  windowedH_ = h;
  fullscreen_ = options_.fullscreen;
  // The frame the window manager adds is known only once it has framed the window: the
  // loop then shrinks the window so that the frame fits the usable area too.
  if (fitToScreen && !fullscreen_) {
    usable_ = usable;
    borderChecksLeft_ = kBorderChecks;
  }
  Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (!options_.softwareRenderer)
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
  // OpenGL drawn by the processor (Mesa's llvmpipe, as on a virtual display) costs more than
  // SDL's own software renderer, which can also draw only what changed: that one instead.
  if (sdl_ && drawsGlOnTheProcessor(sdl_)) {
    SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;
  }
  if (!sdl_) {
    // The software renderer draws into the window's surface. On X11, SDL would by default show
    // that surface through a texture of an accelerated renderer, which on a virtual display is
    // llvmpipe again: each update uploads the whole window and draws it on the processor's
    // threads. X11's own shared-memory images put only the rectangles updated.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdl_) {
    error_ = SDL_GetError();
    return;
  }
  renderer_ = std::make_unique<SdlRenderer>(sdl_);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
    damage_ = std::make_unique<DamageRenderer>(*renderer_);
    // SDL's copies of a scaled picture sample it otherwise once clipped to the damage; its
    // triangles come out the same, whole or clipped.
    renderer_->setCopyRectangles(false);
  }
  updateFrameSize();
  // SDL starts with text input on; it runs only while a text field holds the focus.
  SDL_StopTextInput();
  director_.setTextInputListener([this](const TextInputRequest* request) { textInputChanged(request); });
}

bool SdlBackend::drawsGlOnTheProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
  if (!name) return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software Rasterizer") != std::string::npos;
}

void SdlBackend::textInputChanged(const TextInputRequest* request) {
  if (!request) {
    SDL_StopTextInput();
    return;
  }
  // The field in window points, so the input method puts its candidates next to it.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const DrawingView& view = director_.view();
  const Vec2 o = view.toDesign(0, 0), far = view.toDesign(float(view.frameWidth()), float(view.frameHeight()));
  auto toWindow = [&](Vec2 d) {
    float fx = far.x != o.x ? (d.x - o.x) / (far.x - o.x) : 0, fy = far.y != o.y ? (d.y - o.y) / (far.y - o.y) : 0;
    return Vec2{fx * ww, fy * wh};
  };
  const Rect& a = request->area;
  Vec2 topLeft = toWindow({a.minX(), a.maxY()}), bottomRight = toWindow({a.maxX(), a.minY()});
  SDL_Rect rect{int(topLeft.x), int(topLeft.y), int(bottomRight.x - topLeft.x), int(bottomRight.y - topLeft.y)};
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

SdlBackend::~SdlBackend() {
  director_.setTextInputListener(nullptr);
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  video_.reset();
}

void SdlBackend::screenshotEvery(double seconds, std::string pathPattern) {
  shotEverySteps_ = static_cast<uint64_t>(periodFramesFor(seconds));
  shotPattern_ = std::move(pathPattern);
  nextShotAt_ = steps_ + shotEverySteps_;
}

void SdlBackend::screenshotAtEnd(std::string path) { endShotPath_ = std::move(path); }

void SdlBackend::fitDesign(int areaW, int areaH, int& w, int& h) {
  // The largest window of the design's proportion inside the area.
  areaW = std::max(1, areaW);
  areaH = std::max(1, areaH);
  double scale = std::min(double(areaW) / kDesignW, double(areaH) / kDesignH);
  w = std::max(1, int(std::floor(kDesignW * scale)));
  h = std::max(1, int(std::floor(kDesignH * scale)));
}

void SdlBackend::updateFrameSize() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  director_.view().setFrameSize(w, h);
  drawing().setViewport(director_.view().viewport());
  if (!fullscreen_ && !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)))
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
  redraw_ = true;
}

void SdlBackend::fitFrameIntoUsableArea() {
  int top = 0, left = 0, bottom = 0, right = 0;
  --borderChecksLeft_;
  if (fullscreen_) {
    borderChecksLeft_ = 0;
    return;
  }
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top + bottom + left + right <= 0) return;
  borderChecksLeft_ = 0;
  int w = 0, h = 0;
  fitDesign(usable_.w - left - right, usable_.h - top - bottom, w, h);
  int now = 0, nowH = 0;
  SDL_GetWindowSize(window_, &now, &nowH);
  if (w >= now && h >= nowH) return;
  SDL_SetWindowSize(window_, w, h);
  SDL_SetWindowPosition(window_, usable_.x + (usable_.w - w - left - right) / 2 + left,
                        usable_.y + (usable_.h - h - top - bottom) / 2 + top);
  windowedW_ = w;
  windowedH_ = h;
}

void SdlBackend::toggleFullscreen() {
  bool on = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = on;
  if (!on) SDL_SetWindowSize(window_, windowedW_, windowedH_);
  updateFrameSize();
}

std::optional<Key> SdlBackend::focusKey(const SDL_Keysym& key) {
  switch (key.scancode) {
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_TAB:
      return key.mod & KMOD_SHIFT ? Key::BackTab : Key::Tab;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    default:
      break;
  }
  // SDL numbers 1 to 9 in a row, on the main keys and on the keypad.
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (key.scancode - SDL_SCANCODE_1));
  if (key.scancode >= SDL_SCANCODE_KP_1 && key.scancode <= SDL_SCANCODE_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (key.scancode - SDL_SCANCODE_KP_1));
  return std::nullopt;
}

Vec2 SdlBackend::windowToDesign(float x, float y) const {
  // Mouse positions come in window points; on a high-density display the frame has more pixels.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const DrawingView& view = director_.view();
  float px = ww > 0 ? x * view.frameWidth() / ww : x;
  float py = wh > 0 ? y * view.frameHeight() / wh : y;
  return view.toDesign(px, py);
}

int SdlBackend::fingerId(SDL_FingerID finger, bool create) {
  auto it = fingers_.find(finger);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  int id = nextFinger_++;
  fingers_[finger] = id;
  return id;
}

void SdlBackend::cancelTouches() {
  if (mouseDown_) director_.touchCancel(kMouseTouchId);
  mouseDown_ = false;
  for (auto& [finger, id] : fingers_) director_.touchCancel(id);
  fingers_.clear();
  // So is a key's press: its release, if it comes, presses nothing.
  if (director_.keyFocus().pressing()) director_.touchCancel(kKeyTouchId);
}

void SdlBackend::enterBackground(Application& application) {
  if (background_) return;
  background_ = true;
  redraw_ = true;   // once more, with the pause sign
  cancelTouches();  // the lifts of these presses may never arrive
  application.applicationDidEnterBackground();
}

void SdlBackend::enterForeground(Application& application) {
  if (!background_) return;
  background_ = false;
  redraw_ = true;
  application.applicationWillEnterForeground();
}

void SdlBackend::handleEvent(const SDL_Event& e, Application& application) {
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      director_.touchDown(kMouseTouchId, windowToDesign(float(e.button.x), float(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (!mouseDown_) {
        // The mouse is in use again: the keyboard's highlight goes (told once a frame).
        if (director_.keyFocus().shown() && pointerFrame_ != director_.frameIndex()) {
          pointerFrame_ = director_.frameIndex();
          director_.pointerMoved();
        }
        break;
      }
      director_.touchMove(kMouseTouchId, windowToDesign(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      director_.touchUp(kMouseTouchId, windowToDesign(float(e.button.x), float(e.button.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 of the window.
      const DrawingView& view = director_.view();
      Vec2 p = view.toDesign(e.tfinger.x * view.frameWidth(), e.tfinger.y * view.frameHeight());
      if (e.type == SDL_FINGERDOWN) {
        director_.touchDown(fingerId(e.tfinger.fingerId, true), p);
      } else if (int id = fingerId(e.tfinger.fingerId, false); id >= 0) {
        if (e.type == SDL_FINGERMOTION) {
          director_.touchMove(id, p);
        } else {
          director_.touchUp(id, p);
          fingers_.erase(e.tfinger.fingerId);
        }
      }
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Scancode key = e.key.keysym.scancode;
      // While a text field holds the focus, Backspace deletes (repeating while held) and Enter
      // is its return key; otherwise Backspace is the device's back key, like Escape.
      if (director_.textInputFocus()) {
        if (key == SDL_SCANCODE_BACKSPACE) {
          director_.textBackspace();
          break;
        }
        if (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) {
          if (!e.key.repeat) director_.textReturn();
          break;
        }
      }
      // The arrows and Tab repeat while held; a press does not.
      if (auto k = focusKey(e.key.keysym); k && (!e.key.repeat || *k <= Key::BackTab)) {
        director_.keyDown(*k);
        break;
      }
      if (e.key.repeat) break;
      if (key == SDL_SCANCODE_F11) {
        toggleFullscreen();
        break;
      }
      if (key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_BACKSPACE || key == SDL_SCANCODE_AC_BACK)
        director_.backKey();
      break;
    }
    case SDL_KEYUP:
      if (auto k = focusKey(e.key.keysym)) director_.keyUp(*k);
      break;
    case SDL_TEXTINPUT:
      if (director_.textInputFocus()) director_.typeText(e.text.text);
      break;
    case SDL_TEXTEDITING:
      // The input method's composition so far (empty when it ends).
      if (director_.textInputFocus()) director_.composeText(e.edit.text);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      enterBackground(application);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      enterForeground(application);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          running_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          updateFrameSize();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          enterBackground(application);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          enterBackground(application);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          minimized_ = false;
          enterForeground(application);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          enterForeground(application);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void SdlBackend::drawFrame() {
  // The design size may have been set by the application since the last frame.
  if (damage_ && redraw_) damage_->invalidate();  // exposed, resized or paused: drawn whole
  drawing().setViewport(director_.view().viewport());
  const bool pauseSign = background_ && director_.isPaused() && options_.pausedOverlay;
  if (pauseSign || options_.overlay) {
    Size design = director_.designSize();
    director_.draw(drawing(), [&](Renderer& r) {
      if (options_.overlay) options_.overlay(r);
      if (pauseSign) options_.pausedOverlay(r, design);
    });
  } else {
    director_.draw(drawing());
  }
  // Pictures are read before present, while the back buffer still holds the frame.
  if (shotEverySteps_ && steps_ >= nextShotAt_) {
    Image frame;
    if (renderer_->readPixels(frame) && savePngImage(frame, screenshotPath(shotPattern_, ++shotIndex_), &shotFailure()))
      ++shotsWritten_;
    while (nextShotAt_ <= steps_) nextShotAt_ += shotEverySteps_;
  }
  // A frame that drew nothing new leaves the window as it is.
  if (!damage_)
    renderer_->present();
  else if (damage_->lastDamage())
    renderer_->presentPart(window_, *damage_->lastDamage());
  else if (damage_->drewLastFrame())
    renderer_->present();
  redraw_ = false;
}

int SdlBackend::run(Application& application) {
  if (!ok()) return 1;
  // Pictures read the last frame drawn, also after frames that drew nothing new (which leave
  // the window as it was and finish no frame of their own).
  if (!endShotPath_.empty() || shotEverySteps_) renderer_->setKeepFrames(true);
  updateFrameSize();
  if (!application.applicationDidFinishLaunching()) return 1;

  const double ticksPerSecond = double(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  StepAccumulator pacing;
  running_ = true;
  bool drawn = false;
  while (running_ && !director_.hasEnded()) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (!options_.eventFilter || !options_.eventFilter(e)) handleEvent(e, application);
    if (options_.quitRequested && options_.quitRequested()) running_ = false;
    if (borderChecksLeft_ > 0) fitFrameIntoUsableArea();
    if (!running_) break;

    Uint64 now = SDL_GetPerformanceCounter();
    pacing.beginFrame(double(now - last) / ticksPerSecond);
    last = now;
    while (pacing.takeStep()) {
      if (options_.step)
        options_.step();
      else
        director_.step();
      ++steps_;
      if (director_.hasEnded() || (stopAfter_ && steps_ >= stopAfter_)) break;
    }
    pacing.endFrame();
    const int stepped = pacing.stepsThisFrame();
    if (director_.hasEnded()) break;

    // A paused world looks the same each step: draw it again only when the window needs it.
    if (!minimized_ && (redraw_ || (stepped > 0 && !director_.isPaused()))) {
      drawFrame();
      if (!drawn && options_.afterFirstFrame) options_.afterFirstFrame();
      drawn = true;
    }
    if (stopAfter_ && steps_ >= stopAfter_) break;

    // Sleep until the next step is due, so the loop never spins (vsync alone may not block,
    // e.g. on a minimised window or a virtual display). Once the first frame is shown, time to
    // spare goes to decoding and uploading, one at a time, the pictures made but not drawn yet:
    // the start decodes only what the first screen shows, and no later screen waits for its own.
    double elapsed = double(SDL_GetPerformanceCounter() - last) / ticksPerSecond;
    double wait = Director::kFrameSeconds - pacing.pending() - elapsed;
    while (drawn && wait > kUploadAheadMargin && director_.textures().uploadWaiting(drawing(), 1) > 0) {
      elapsed = double(SDL_GetPerformanceCounter() - last) / ticksPerSecond;
      wait = Director::kFrameSeconds - pacing.pending() - elapsed;
    }
    if (wait > 0.001) SDL_Delay(Uint32(wait * 1000.0));
  }

  if (!endShotPath_.empty() && drawn) {
    Image frame;
    if (renderer_->readPixels(frame) && savePngImage(frame, endShotPath_, &shotFailure())) ++shotsWritten_;
  }
  // The host ends the application (the window closed, a quit the host asked for, or the step
  // limit): the application keeps what is in play, then the world
  // goes down and the settings store is flushed and closed.
  if (!director_.hasEnded()) {
    application.applicationWillTerminate();
    director_.end();
  }
  return 0;
}

}  // namespace pobbly
