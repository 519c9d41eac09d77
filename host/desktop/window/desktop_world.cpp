/*
 * Builds a world from the command line: asset pack, data folder, services, director, then the host
 * methods. makeDesktopWorld stops at the first failure with error set and returns null, and the
 * destructor of the unfinished world removes any scratch folder already made. The services are
 * gathered in one Services value and moved into the director, so the desktop host is made last,
 * from the clock and log the director then owns.
 */
#include "host/desktop/window/desktop_world.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "engine/backend/desktop/curl_http_client.h"
#include "engine/backend/desktop/sqlite_settings_store.h"
#include "engine/backend/sdl/sdl_audio.h"
#include "engine/services/audio.h"
#include "engine/services/audio_recorder.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "game/app/required_pictures.h"
#include "game/scene_kit/game_services.h"
#include "host/desktop/window/asset_packs.h"
#include "host/desktop/window/data_dir.h"

namespace pobbly {

// The host goes before the director because it holds references to the director's clock and log.
// The scratch folder goes last, once both are gone, and a failure to remove it is ignored so that
// the destructor does not throw.
DesktopWorld::~DesktopWorld() {
  host.reset();
  director.reset();
  if (!scratchDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir, ec);
  }
}

bool chooseAssetsDir(const CommandLine& cl, std::string& dir, std::string& error) {
  // --assets names the pack exactly; otherwise the language picks one of the packs.
  if (!cl.assetsDir.empty()) {
    dir = cl.assetsDir;
  } else {
    std::string lang = !cl.lang.empty() ? cl.lang : languageFromEnvironment([](const char* n) { return getenv(n); });
    dir = packForLanguage(defaultPackDir(), lang);
  }
  // Without its pictures the game shows an empty board for ever: a pack that cannot serve is
  // said at once.
  if (!cl.assetsDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(cl.assetsDir, ec)) {
      error = "--assets " + cl.assetsDir + ": no such folder";
      return false;
    }
    // is_empty gives false when the folder cannot be read, so such a folder passes on to the
    // picture check below.
    if (std::filesystem::is_empty(cl.assetsDir, ec)) {
      error = "--assets " + cl.assetsDir + ": the folder is empty";
      return false;
    }
  }
  return game::checkRequiredPictures(dir, error);
}

std::unique_ptr<DesktopWorld> makeDesktopWorld(const CommandLine& cl, std::string& error,
                                               std::unique_ptr<Clock> clock) {
  auto world = std::make_unique<DesktopWorld>();
  if (!chooseAssetsDir(cl, world->assetsDir, error)) return nullptr;
  const bool fresh = cl.freshWorld();
  if (fresh) {
    std::error_code ec;
    std::string tmp = std::filesystem::temp_directory_path(ec).string();
    std::string pattern = (tmp.empty() ? std::string("/tmp") : tmp) + "/pobbly-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with a
    // terminating null.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      error = "cannot make a scratch folder in " + tmp;
      return nullptr;
    }
    // scratchDir is set only here, and it is what the destructor deletes. A folder from --data or
    // the default location must never be put in it, or the player's files would be removed with
    // the world.
    world->dataDir = world->scratchDir = buf.data();
  } else {
    world->dataDir = cl.dataDir.empty() ? defaultDataDir() : cl.dataDir;
  }
  if (!ensureDir(world->dataDir)) {
    error = "cannot create the data directory " + world->dataDir;
    return nullptr;
  }

  // Declared after world, so an early return destroys the settings store before the notices log it
  // points to.
  Services s;
  s.log = std::make_unique<StderrLog>(cl.verbose);
  world->notices = std::make_unique<StderrLog>(true);
  if (fresh)
    s.settings = std::make_unique<MemorySettingsStore>();
  else
    s.settings = openSettingsStoreOrMemory(world->dataDir + "/settings.db", *s.log, world->notices.get());
  s.settings->setNotices(world->notices.get());
  // Sounds and host calls are kept only for a state dump (at the end or from a script); a
  // bot session or a long evening of play keeps none.
  const size_t kept = cl.dump.empty() && cl.script.empty() ? 0 : kRecordsKept;
  if (cl.headless) {
    s.audio = std::make_unique<RecordingAudio>(kept);
  } else {
    auto audio = SdlAudio::create(world->assetsDir, *s.log);
    // Taken before ownership moves into the recorder. The object then lives inside the director's
    // audio service, so this pointer must not be used after the director is gone.
    world->sdlAudio = audio.get();
    s.audio = std::make_unique<AudioRecorder>(std::move(audio), kept);
  }
  auto host = std::make_unique<RegistryHostBridge>();
  host->setRecordsKept(kept);
  s.host = std::move(host);
  s.clock = clock ? std::move(clock) : std::make_unique<SystemClock>();
  s.random = std::make_unique<StdRandom>();
  std::string rankServer;
  if (!rankServerAddress(cl, std::getenv("POBBLY_RANK_SERVER"), rankServer, error)) return nullptr;
  s.app = std::make_unique<GameServices>(std::move(rankServer));
  s.http = std::make_unique<CurlHttpClient>();
  world->director = std::make_unique<Director>(std::move(s), world->assetsDir);

  Director& d = *world->director;
  // The services were moved out of s above, so the clock and log have to be fetched from the
  // director.
  world->host = std::make_unique<DesktopHost>(world->dataDir, d.clock(), d.log());
  // The cast is valid because the bridge placed in s.host above is a RegistryHostBridge; putting
  // another type there would make it undefined behaviour.
  world->host->install(static_cast<RegistryHostBridge&>(d.host()));
  return world;
}

}  // namespace pobbly
