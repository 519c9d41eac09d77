/*
 * Builds the desktop game's object graph: paths first, then the services, the director that takes
 * them over, and last the host methods that borrow from the director. Only a data directory that
 * cannot be made ends it early, with null and a message in error.
 */
#include "host/desktop/desktop_world.h"

#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/sdl_audio.h"
#include "engine/services/sqlite_settings_store.h"
#include "host/desktop/data_dir.h"

namespace pobbly {

std::unique_ptr<DesktopWorld> makeDesktopWorld(const CommandLine& cl, std::string& error) {
  auto world = std::make_unique<DesktopWorld>();
  world->dataDir = cl.dataDir.empty() ? defaultDataDir() : cl.dataDir;
  world->assetsDir = cl.assetsDir.empty() ? std::string(POBBLY_DEFAULT_ASSETS) : cl.assetsDir;
  if (!ensureDir(world->dataDir)) {
    error = "cannot create the data directory " + world->dataDir;
    return nullptr;
  }

  Services s;
  // The log comes first because opening the settings and the audio both write to it.
  s.log = std::make_unique<StderrLog>(cl.verbose);
  s.settings = openSettingsStoreOrMemory(world->dataDir + "/settings.db", *s.log);
  if (cl.headless)
    s.audio = std::make_unique<RecordingAudio>();
  else
    s.audio = SdlAudio::open(world->assetsDir, *s.log);
  s.host = std::make_unique<RegistryHostBridge>();
  s.clock = std::make_unique<SystemClock>();
  s.random = std::make_unique<StdRandom>();
  world->director = std::make_unique<Director>(std::move(s), world->assetsDir);

  Director& d = *world->director;
  // s was moved from above, so the clock and log are reached through the director.
  world->host = std::make_unique<DesktopHost>(world->dataDir, d.clock(), d.log());
  // The downcast holds because s.host was made as a RegistryHostBridge.
  world->host->install(static_cast<RegistryHostBridge&>(d.host()));
  return world;
}

}  // namespace pobbly
