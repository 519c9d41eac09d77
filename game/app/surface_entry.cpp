#include "game/app/surface_entry.h"

#include "engine/core/director.h"
#include "engine/render/texture.h"

namespace pobbly {

void SurfaceEntry::surfaceCreated(int width, int height) {
  if (!director_.hasView()) {
    director_.view().setFrameSize(width, height);
    app_ = std::make_unique<GameApplication>(director_);
    ++created_;
    app_->applicationDidFinishLaunching();
    return;
  }
  // The old surface took its textures with it: they are uploaded again on their next draw.
  director_.textures().forgetHandles();
  director_.notifications().post("event_come_to_foreground", nullptr);
}

}  // namespace pobbly
