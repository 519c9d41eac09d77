// The desktop window: an SDL window in the design proportion, its renderer, and the main loop
// that turns SDL events into director input and real time into fixed steps of 1/60 s.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/key_focus.h"
#include "engine/render/damage_renderer.h"

namespace pobbly {

class Application;
class Director;
struct TextInputRequest;

struct SdlBackendOptions {
  std::string title = "Pobbly";
  // The window's size in screen points; 0 makes it the largest of the 480:854 proportion
  // that fits, with its frame, in the display's usable area.
  int width = 0;
  int height = 0;
  bool fullscreen = false;  // F11 switches it
  bool vsync = true;
  bool softwareRenderer = false;  // skip the accelerated renderer
  // Asked once a loop: true ends the run as closing the window does (the host's signal
  // handlers set what it reads; SDL's own handlers are left out).
  std::function<bool()> quitRequested;
  // Drawn over the last frame while the window has lost the focus and the game is paused.
  std::function<void(Renderer&, Size design)> pausedOverlay;
  // Called once, right after the first frame is shown: what the first frame does not need
  // starts there (the host opens the audio device).
  std::function<void()> afterFirstFrame;
  // What one step of real time (1/60 s) runs: the director's step unless given (a watcher of a
  // recorded game runs several of the game's steps, or none).
  std::function<void()> step;
  // Sees every event first; true keeps it from the game (a watcher takes its own keys, and no
  // input of the player's reaches the game it shows).
  std::function<bool(const SDL_Event&)> eventFilter;
  // Drawn over every frame, in design points.
  std::function<void(Renderer&)> overlay;
};

// SDL's video and event subsystems, started as the backend starts them (SDL's own signal
// handlers left out) and stopped when this goes; SDL counts the starts, so a backend made while
// one is held shares them. A host takes one before it starts any thread: SDL's video start opens
// the X input method, which reads the locale's compose table a character at a time, and once a
// second thread runs each of those reads takes the stream's lock (about 5 ms more).
class SdlVideoHold {
 public:
  SdlVideoHold();
  ~SdlVideoHold();
  SdlVideoHold(const SdlVideoHold&) = delete;
  SdlVideoHold& operator=(const SdlVideoHold&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  std::string error_;
};

class SdlBackend {
 public:
  static constexpr int kMouseTouchId = 0;  // fingers get ids from 1

  explicit SdlBackend(Director& director, SdlBackendOptions options = {});
  ~SdlBackend();
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False when SDL could not open the window or a renderer; error() tells why.
  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }

  // Launches the application and runs the main loop until the window is closed (or
  // quitRequested says so) or the director has ended; an end that the
  // game did not ask for calls the application's applicationWillTerminate first. Returns 0,
  // or 1 when the window or the launch failed.
  int run(Application& application);

  // Writes a PNG of the drawn frame every `seconds` of game time (a whole number of steps).
  void screenshotEvery(double seconds, std::string pathPattern);
  // Writes a PNG of the last drawn frame when the loop leaves.
  void screenshotAtEnd(std::string path);
  // Ends the director and leaves the loop after this many steps (0: never).
  void stopAfterSteps(uint64_t steps) { stopAfter_ = steps; }

  SDL_Window* window() const { return window_; }
  // What a host remembers for the next start: the size out of fullscreen, and fullscreen.
  int windowedWidth() const { return windowedW_; }
  int windowedHeight() const { return windowedH_; }
  bool fullscreen() const { return fullscreen_; }
  void toggleFullscreen();
  SdlRenderer& renderer() { return *renderer_; }
  // Whether frames draw only what changed since the last one (SDL's software renderer).
  bool drawsChangesOnly() const { return damage_ != nullptr; }
  uint64_t stepsRun() const { return steps_; }
  int shotsWritten() const { return shotsWritten_; }
  // The first picture that could not be written: "PATH: reason"; empty when none failed.
  const std::string& shotError() const { return shotError_; }

 private:
  static void fitDesign(int areaW, int areaH, int& w, int& h);
  // Whether the renderer is OpenGL drawn by the processor (Mesa's llvmpipe or softpipe).
  static bool drawsGlOnTheProcessor(SDL_Renderer* renderer);
  // A window fitted to the screen shrinks, once the window manager's frame is known, so that
  // window and frame fit the usable area together.
  void fitFrameIntoUsableArea();
  static constexpr int kBorderChecks = 120;  // loops to wait for the frame (about 2 s)
  void updateFrameSize();
  void handleEvent(const SDL_Event& e, Application& application);
  // A text field took the keyboard focus (request) or gave it up (nullptr).
  void textInputChanged(const TextInputRequest* request);
  void enterBackground(Application& application);
  void enterForeground(Application& application);
  void cancelTouches();
  Vec2 windowToDesign(float x, float y) const;  // window points
  // The key of the keyboard's focus (key_focus.h) that an SDL key is, if any.
  static std::optional<Key> focusKey(const SDL_Keysym& key);
  int fingerId(SDL_FingerID finger, bool create);
  void drawFrame();

  Director& director_;
  SdlBackendOptions options_;
  std::string error_;
  std::unique_ptr<SdlVideoHold> video_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  // In front of SDL's software renderer: frames draw only what changed (see DamageRenderer).
  std::unique_ptr<DamageRenderer> damage_;
  Renderer& drawing() { return damage_ ? static_cast<Renderer&>(*damage_) : *renderer_; }

  SDL_Rect usable_{0, 0, 0, 0};
  int borderChecksLeft_ = 0;
  int windowedW_ = 0;
  int windowedH_ = 0;
  bool fullscreen_ = false;
  bool running_ = false;
  bool background_ = false;
  bool minimized_ = false;
  bool redraw_ = true;
  bool mouseDown_ = false;
  uint64_t pointerFrame_ = UINT64_MAX;  // the frame a pointer's move was last told in
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
  uint64_t steps_ = 0;
  uint64_t stopAfter_ = 0;

  uint64_t shotEverySteps_ = 0;
  std::string shotPattern_;
  uint64_t nextShotAt_ = 0;
  uint64_t shotIndex_ = 0;
  std::string endShotPath_;
  int shotsWritten_ = 0;
  std::string shotError_;
  std::string shotScratch_;
  // Where a failed write puts its reason: the first failure is kept.
  std::string& shotFailure() { return shotError_.empty() ? shotError_ : shotScratch_; }
};

}  // namespace pobbly
