// Runs an application with no window: steps the director as fast as it is asked and draws
// only the frames it is asked to picture, into an offscreen software surface.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backend/headless/software_renderer.h"

namespace pobbly {

class Application;
class Director;

class HeadlessBackend {
 public:
  // width, height: the frame size in pixels that the view reports and screenshots have.
  HeadlessBackend(Director& director, Application& application, int width = SoftwareRenderTarget::kDefaultWidth,
                  int height = SoftwareRenderTarget::kDefaultHeight);
  ~HeadlessBackend();

  // Sets the view's frame size and launches the application; its answer is returned.
  bool start();
  // Steps the director n times, stopping early once it has ended; returns the steps run.
  int runFrames(int n);
  // Draws the current state and writes it as a PNG; error says why it could not.
  bool screenshot(const std::string& path, std::string* error = nullptr);
  // Draws the current state into the offscreen surface (for readPixels or a later savePng).
  void drawFrame();
  void enterBackground();
  void enterForeground();
  // Drawn over every picture, in design points (a watcher's marks).
  void setOverlay(std::function<void(Renderer&)> overlay) { overlay_ = std::move(overlay); }

  // The offscreen surface, made on the first drawing.
  SoftwareRenderTarget& target();
  bool started() const { return started_; }

 private:
  Director& director_;
  Application& application_;
  int width_;
  int height_;
  bool started_ = false;
  std::unique_ptr<SoftwareRenderTarget> target_;
  std::function<void(Renderer&)> overlay_;
};

}  // namespace pobbly
