/*
 * Runs the watch's own director as an application whose launch sets up the view alone.
 */
#include "game/watch/watch_application.h"

#include "game/watch/proof_watch.h"

namespace pobbly {

WatchApplication::WatchApplication(ProofWatch& watch) : GameApplication(watch.director()) {}

bool WatchApplication::applicationDidFinishLaunching() {
  setUpView();
  return true;
}

}  // namespace pobbly
