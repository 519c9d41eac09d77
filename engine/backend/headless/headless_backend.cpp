/*
 * Stepping and drawing are separate: runFrames only steps the director, while screenshot and
 * drawFrame picture its current state on a surface kept for later pictures. start() comes first,
 * as it gives the view its frame size and launches the application.
 */
#include "engine/backend/headless/headless_backend.h"

#include "engine/core/application.h"
#include "engine/core/director.h"

namespace pobbly {

HeadlessBackend::HeadlessBackend(Director& director, Application& application, int width, int height)
    : director_(director),
      application_(application),
      width_(width > 0 ? width : SoftwareRenderTarget::kDefaultWidth),
      height_(height > 0 ? height : SoftwareRenderTarget::kDefaultHeight) {}

HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::start() {
  director_.view().setFrameSize(width_, height_);
  // Pictures of another proportion than the design's are letterboxed, as the window is.
  director_.view().setKeepProportion(true);
  started_ = true;
  return application_.applicationDidFinishLaunching();
}

int HeadlessBackend::runFrames(int n) {
  int run = 0;
  // The end is checked before each step, so the step that ends the director still counts: if the
  // third of 10 ends it, 3 is returned.
  while (run < n && !director_.hasEnded()) {
    director_.step();
    ++run;
  }
  return run;
}

SoftwareRenderTarget& HeadlessBackend::target() {
  // Made on demand: most runs never picture a frame, and the surface is 1.6 MB.
  if (!target_) target_ = std::make_unique<SoftwareRenderTarget>(width_, height_);
  return *target_;
}

void HeadlessBackend::drawFrame() {
  SoftwareRenderTarget& t = target();
  if (!t.valid()) return;
  // Replaces the default design size the target was constructed with.
  t.renderer().setViewport(director_.view().viewport());
  director_.draw(t.renderer(), overlay_);
}

bool HeadlessBackend::screenshot(const std::string& path, std::string* error) {
  // If the surface could not be made this draws nothing, and savePng then reports the failure.
  drawFrame();
  return target().savePng(path, error);
}

void HeadlessBackend::enterBackground() { application_.applicationDidEnterBackground(); }

void HeadlessBackend::enterForeground() { application_.applicationWillEnterForeground(); }

}  // namespace pobbly
