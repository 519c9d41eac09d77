// What a host's backend starts to watch a proof: the game's drawing surface, and the window's
// trips to the background and back as the game takes them (the world paused, the music with
// it), with no first scene of its own (the playback has made the game scene) and nothing kept
// when the host ends it: the watch's store is in memory and none of the player's.
#pragma once

#include "game/app/game_application.h"

namespace pobbly {

class ProofWatch;

class WatchApplication : public GameApplication {
 public:
  explicit WatchApplication(ProofWatch& watch);
  bool applicationDidFinishLaunching() override;
  void applicationWillTerminate() override {}
  std::vector<std::string> firstScreenPictures() const override { return {}; }
};

}  // namespace pobbly
