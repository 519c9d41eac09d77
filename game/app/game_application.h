// The application object: starts the first scene and follows the host into the background and
// back.
#pragma once

#include "engine/core/application.h"

namespace pobbly {

class Director;

class GameApplication : public Application {
 public:
  explicit GameApplication(Director& director) : director_(director) {}
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

 private:
  Director& director_;
};

}  // namespace pobbly
