// The browser's window: a WebGL canvas drawn by the GLES2 renderer, the browser's pointer, touch
// and key events as director input (mapped as the SDL backend maps the mouse: the primary
// button is finger 0, touches get ids from 1, Escape and Backspace are the back key), the
// page's visibility as background and foreground, and requestAnimationFrame turned into fixed
// steps of 1/60 s by the same accumulator as the desktop window. While a text field holds the
// focus, the page lays a text entry of its own over the field (the browser's keyboard and input
// method) and hands its whole text back after each change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/backend/gles2/gles2_renderer.h"
#include "engine/core/geometry.h"
#include "engine/core/step_accumulator.h"

namespace pobbly {

class Application;
class Director;
struct TextInputRequest;

class WebBackend {
 public:
  static constexpr int kMouseTouchId = 0;  // fingers get ids from 1

  // canvas: the CSS selector of the page's canvas ("#game").
  WebBackend(Director& director, std::string canvas);
  ~WebBackend();
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  // False when no WebGL context could be had; error() tells why.
  bool ok() const { return renderer_ != nullptr && renderer_->valid(); }
  const std::string& error() const { return error_; }

  // Launches the application and hands the loop to the browser's animation frames; returns at
  // once (the page keeps running the loop). False when the launch failed.
  bool start(Application& application);

  // One animation frame at the browser's time stamp (milliseconds): steps and drawing.
  bool frame(double timeMs);

  // The canvas changed its size in pixels (the page's letterboxing and pixel ratio).
  void resize(int pixelWidth, int pixelHeight);

  // Input in canvas CSS pixels (origin top left); the page's ratio of pixels to CSS pixels.
  void pointer(int kind, int id, double cssX, double cssY);
  void backKey();
  void visibility(bool visible);
  // The page's text entry over the focused field: its whole text after each change, and Enter.
  void replaceText(const std::string& utf8);
  void textReturn();

  // What one step of real time (1/60 s) runs: the director's step unless set (a watcher of a
  // recorded game runs several of the game's steps, or none).
  void setStep(std::function<void()> step) { step_ = std::move(step); }
  // Drawn over every frame, in design points.
  void setOverlay(std::function<void(Renderer&)> overlay) { overlay_ = std::move(overlay); }

  // Stops the steps after this many (0: never); the last picture stays.
  void stopAfterSteps(uint64_t steps) { stopAfter_ = steps; }
  // Ends the loop for good at the next animation frame: no more steps, drawing or input.
  void stop() { stopped_ = true; }

  uint64_t stepsRun() const { return steps_; }
  uint64_t framesDrawn() const { return drawn_; }
  // Milliseconds the last drawn frame's steps and drawing took.
  double lastFrameCost() const { return lastCost_; }

  enum PointerKind { kMouseDown = 0, kMouseMove, kMouseUp, kTouchDown, kTouchMove, kTouchUp, kTouchCancel };

 private:
  Vec2 toDesign(double cssX, double cssY) const;
  void textInputChanged(const TextInputRequest* request);
  void cancelTouches();

  Director& director_;
  std::string canvas_;
  std::string error_;
  intptr_t context_ = 0;
  std::unique_ptr<Gles2Renderer> renderer_;
  Application* application_ = nullptr;
  StepAccumulator pacing_;
  double lastMs_ = -1;
  bool background_ = false;
  bool stopped_ = false;
  bool redraw_ = true;
  bool mouseDown_ = false;
  std::map<int, int> fingers_;
  int nextFinger_ = 1;
  uint64_t steps_ = 0;
  uint64_t stopAfter_ = 0;
  uint64_t drawn_ = 0;
  double lastCost_ = 0;
  double cssWidth_ = 480, cssHeight_ = 854;
  std::function<void()> step_;
  std::function<void(Renderer&)> overlay_;
};

}  // namespace pobbly
