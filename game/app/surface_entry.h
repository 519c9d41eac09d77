// What the host's renderer calls each time its drawing surface has been created. The first
// call in a process sets the frame size, creates the one application and starts it; later
// calls (the surface was lost and made again) reload the drawing resources, post
// "event_come_to_foreground" and leave the running scene as it was.
#pragma once

#include <memory>

#include "game/app/game_application.h"

namespace pobbly {

class Director;

class SurfaceEntry {
 public:
  explicit SurfaceEntry(Director& director) : director_(director) {}
  void surfaceCreated(int width, int height);
  GameApplication* application() const { return app_.get(); }
  int applicationsCreated() const { return created_; }

 private:
  Director& director_;
  std::unique_ptr<GameApplication> app_;
  int created_ = 0;
};

}  // namespace pobbly
