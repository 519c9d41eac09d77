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
  // A game in play is saved as the quit prompt's yes saves it with the tick shown.
  void applicationWillTerminate() override;
  // The launch shows the splash (scene_flow.h): its picture.
  std::vector<std::string> firstScreenPictures() const override;

 protected:
  // The drawing surface as the game's screens want it: the design size, the bars' colour.
  void setUpView();

  Director& director_;
};

}  // namespace pobbly
