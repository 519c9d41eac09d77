// The browser program: one world with the browser's services, the game, and the WebGL window.
// The page (shell.js) sizes the canvas, forwards input and visibility through the exported
// pobbly_* functions, hands the game over to another tab of the page, and reads the figures and
// the state the tests look at. What the player or a developer should know (a failed rank
// request, a store the browser refuses, no signing key) goes to the console, always; the
// debugging log only with --verbose (the page's ?verbose).
#include <emscripten.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/backend/web/local_storage_slot.h"
#include "engine/backend/web/web_audio.h"
#include "engine/backend/web/web_backend.h"
#include "engine/backend/web/web_http_client.h"
#include "engine/core/director.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/text_settings_store.h"
#include "game/app/game_application.h"
#include "game/app/save_on_close.h"
#include "game/scene_kit/game_services.h"
#include "game/watch/proof_to_watch.h"
#include "game/watch/proof_watch.h"
#include "game/watch/watch_application.h"
#include "host/common/rank_failure_line.h"
#include "host/desktop/tools/settable_clock.h"
#include "host/desktop/tools/state_dump.h"
#include "host/web/web_host.h"

using namespace pobbly;

namespace {

constexpr const char* kAssets = "/pack";
constexpr const char* kSettingsItem = "pobbly.settings";
constexpr const char* kCanvas = "#game";

// The page's one world, made by main and kept for the page's life.
// The page's origin ("http://host:port") when it was served over http(s): the rank server that
// serves the page answers the game's requests there. Empty otherwise. A copy on the C heap.
// clang-format off
EM_JS(char*, pobbly_page_origin, (), {
  const origin = window.location.protocol.startsWith("http") ? window.location.origin : "";
  const size = lengthBytesUTF8(origin) + 1;
  const p = _malloc(size);
  stringToUTF8(origin, p, size);
  return p;
});
// The signing key the server that served the page gives it (config.js: window.pobblyConfig
// .signKey, written by scripts/web), "" when none. A copy on the C heap.
// clang-format off
EM_JS(char*, pobbly_served_sign_key, (), {
  const config = window.pobblyConfig || {};
  const key = typeof config.signKey === "string" ? config.signKey : "";
  const size = lengthBytesUTF8(key) + 1;
  const p = _malloc(size);
  stringToUTF8(key, p, size);
  return p;
});
// clang-format on

// Tells the page that the game cannot run (kind: one of the page's problems, "webgl" or
// "crashed"), so that it says so in a sentence instead of loading for ever.
// clang-format off
EM_JS(void, pobbly_report_problem, (const char* kind), {
  if (Module["pobblyCannotRun"]) Module["pobblyCannotRun"](UTF8ToString(kind));
});
// clang-format on

// Tells the page why the proof it asked to watch cannot be played (a sentence), so that it says
// so instead of playing.
// clang-format off
EM_JS(void, pobbly_report_unplayable, (const char* why), {
  if (Module["pobblyCannotWatch"]) Module["pobblyCannotWatch"](UTF8ToString(why));
});
// clang-format on

// Where the page puts the proof to watch before the program starts (Module.FS).
constexpr const char* kWatchedProof = "/watch.proof";

struct WebWorld {
  std::unique_ptr<StderrLog> console;  // before the director, which writes to it
  std::unique_ptr<Director> director;
  std::unique_ptr<WebHost> host;
  std::unique_ptr<GameApplication> game;
  // Watching a proof (?watch=): its own world in place of the game's, with no store of the
  // player's, no host methods and no input from the page.
  std::unique_ptr<ProofWatch> watch;
  std::unique_ptr<WatchApplication> watchApp;
  std::unique_ptr<WebBackend> backend;
  std::string state;  // the last state document handed to the page
  bool handedOver = false;
  Director& world() { return watch ? watch->director() : *director; }
  bool takesInput() const { return !watch; }
};

WebWorld* gWorld = nullptr;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pobbly_pointer(int kind, int id, double x, double y) {
  if (gWorld && gWorld->takesInput()) gWorld->backend->pointer(kind, id, x, y);
}
EMSCRIPTEN_KEEPALIVE void pobbly_back() {
  if (gWorld && gWorld->takesInput()) gWorld->backend->backKey();
}
EMSCRIPTEN_KEEPALIVE void pobbly_text_replace(const char* utf8) {
  if (gWorld && gWorld->takesInput() && utf8) gWorld->backend->replaceText(utf8);
}
EMSCRIPTEN_KEEPALIVE void pobbly_text_return() {
  if (gWorld && gWorld->takesInput()) gWorld->backend->textReturn();
}
// Hidden (or closed: the page says hidden on pagehide too) is where a browser tab may end
// without another word, so the game in play is kept then, as the desktop keeps it when its
// window closes: the same save, with the same rules about when nothing is written. The tab may
// be shown again, so the game then goes on as if nothing had been saved.
EMSCRIPTEN_KEEPALIVE void pobbly_visibility(int visible) {
  if (!gWorld) return;
  gWorld->backend->visibility(visible != 0);
  if (!visible && !gWorld->handedOver && gWorld->game) saveGameInPlay(*gWorld->director, AfterSave::GoesOn);
}
// Another tab of the page takes the game: the game in play is kept, the store written and let
// go (this tab writes nothing more), and the loop stops for good.
EMSCRIPTEN_KEEPALIVE void pobbly_hand_over() {
  if (!gWorld || gWorld->handedOver || !gWorld->game) return;
  gWorld->backend->visibility(false);
  saveGameInPlay(*gWorld->director, AfterSave::Ends);
  gWorld->director->settings().close();
  gWorld->backend->stop();
  gWorld->handedOver = true;
}
EMSCRIPTEN_KEEPALIVE void pobbly_resize(int width, int height) {
  if (gWorld) gWorld->backend->resize(width, height);
}
EMSCRIPTEN_KEEPALIVE double pobbly_frames_drawn() { return gWorld ? double(gWorld->backend->framesDrawn()) : 0; }
EMSCRIPTEN_KEEPALIVE double pobbly_steps_run() { return gWorld ? double(gWorld->backend->stepsRun()) : 0; }
EMSCRIPTEN_KEEPALIVE double pobbly_frame_cost() { return gWorld ? gWorld->backend->lastFrameCost() : 0; }
// The world's state document (scene tree, board, settings), as the desktop's --dump writes it.
EMSCRIPTEN_KEEPALIVE const char* pobbly_state() {
  if (!gWorld) return "";
  gWorld->state = stateDumpText(gWorld->world());
  return gWorld->state.c_str();
}
// The watcher's controls (the page's buttons and keys): 0 pause or go on, 1 a speed (value: 1,
// 2, 4 or 8), 2 jump to the end.
EMSCRIPTEN_KEEPALIVE void pobbly_watch_control(int what, int value) {
  if (!gWorld || !gWorld->watch) return;
  ProofWatch& w = *gWorld->watch;
  if (what == 0) w.togglePause();
  if (what == 1) w.setSpeed(value);
  if (what == 2) w.jumpToEnd();
}
// The watch as one JSON object (ProofWatch::stateJson); "" when not watching.
EMSCRIPTEN_KEEPALIVE const char* pobbly_watch_state() {
  if (!gWorld || !gWorld->watch) return "";
  gWorld->state = gWorld->watch->stateJson();
  return gWorld->state.c_str();
}

}  // extern "C"

namespace {

// The page's ?watch=ID: the proof the page fetched from the rank server (its bytes in
// kWatchedProof, the version of the game that verified it, when the server named one), played
// back with the page's controls, or the reason it cannot be.
int watchProof(const std::optional<std::string>& verifiedBy, bool verbose) {
  std::ifstream in(kWatchedProof, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ProofToWatch read = readProofToWatch(bytes.str(), verifiedBy ? std::optional<std::string_view>(*verifiedBy)
                                                               : std::nullopt);
  auto* world = new WebWorld();
  world->console = std::make_unique<StderrLog>(true);
  if (!read.proof) {
    world->console->write("pobbly: the game cannot be watched: " + read.refusal);
    pobbly_report_unplayable(read.refusal.c_str());
    return 1;
  }
  world->watch = std::make_unique<ProofWatch>(std::move(*read.proof), kAssets, std::make_unique<WebAudio>(kAssets),
                                              std::make_unique<StderrLog>(verbose));
  ProofWatch& watch = *world->watch;
  world->watchApp = std::make_unique<WatchApplication>(watch);
  world->backend = std::make_unique<WebBackend>(watch.director(), kCanvas);
  if (!world->backend->ok()) {
    world->console->write("pobbly: " + world->backend->error());
    pobbly_report_problem("webgl");
    return 1;
  }
  world->backend->setStep([&watch] { watch.realStep(); });
  world->backend->setOverlay([&watch](Renderer& r) { watch.drawOver(r); });
  gWorld = world;
  if (!world->backend->start(*world->watchApp)) {
    world->console->write("pobbly: the watch did not start");
    pobbly_report_problem("crashed");
    return 1;
  }
  return 0;
}

}  // namespace

// main([--clock=SECONDS] [--frames=STEPS] [--verbose] [--watch [--watch-version=V]]): the page's
// ?clock=, ?frames=, ?verbose and ?watch=ID. A clock given starts at that time and runs on with game time, as a desktop script's
// `clock` line does, so one clock gives one board; steps given stop the game after that many
// steps (the picture stays), as the desktop's --frames does, so both programs can be pictured
// at the same moment.
int main(int argc, char** argv) {
  std::optional<long long> clockSeconds;
  uint64_t stopAfter = 0;
  bool verbose = false;
  bool watching = false;
  std::optional<std::string> verifiedBy;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--clock=") && arg.size() > 8)
      clockSeconds = std::strtoll(argv[i] + 8, nullptr, 10);
    else if (arg.starts_with("--frames="))
      stopAfter = std::strtoull(argv[i] + 9, nullptr, 10);
    else if (arg == "--verbose")
      verbose = true;
    else if (arg == "--watch")
      watching = true;
    else if (arg.starts_with("--watch-version="))
      verifiedBy = std::string(arg.substr(16));
  }
  if (watching) return watchProof(verifiedBy, verbose);

  auto* world = new WebWorld();
  world->console = std::make_unique<StderrLog>(true);
  Log* console = world->console.get();
  Services s;
  s.log = std::make_unique<StderrLog>(verbose);
  s.settings = std::make_unique<TextSettingsStore>(std::make_unique<LocalStorageSlot>(kSettingsItem), console);
  s.audio = std::make_unique<WebAudio>(kAssets);
  s.host = std::make_unique<RegistryHostBridge>();
  SettableClock* settable = nullptr;
  if (clockSeconds) {
    auto clock = std::make_unique<SettableClock>(*clockSeconds);
    settable = clock.get();
    s.clock = std::move(clock);
  } else {
    s.clock = std::make_unique<SystemClock>();
  }
  s.random = std::make_unique<StdRandom>();
  s.http = std::make_unique<WebHttpClient>(
      [console](const std::string& what, int status, const std::string& body, const std::string& error) {
        console->write(rankFailureLine(what, status, body, error));
      });
  if (char* origin = pobbly_page_origin()) {
    s.app = std::make_unique<GameServices>(origin);
    std::free(origin);
  }

  world->director = std::make_unique<Director>(std::move(s), kAssets);
  Director& d = *world->director;
  d.settings().setNotices(console);
  if (settable) settable->follow(d);
  // The key the build was made with, else the one the serving server gives the page; without
  // either, the host reads the page's stored one at each signature.
  std::string key = POBBLY_WEB_SIGN_KEY;
  if (key.empty()) {
    if (char* served = pobbly_served_sign_key()) {
      key = served;
      std::free(served);
    }
  }
  world->host = std::make_unique<WebHost>(d.clock(), *console, key);
  world->host->install(static_cast<RegistryHostBridge&>(d.host()));
  world->game = std::make_unique<GameApplication>(d);
  world->backend = std::make_unique<WebBackend>(d, kCanvas);
  if (!world->backend->ok()) {
    console->write("pobbly: " + world->backend->error());
    pobbly_report_problem("webgl");
    return 1;
  }
  if (stopAfter) world->backend->stopAfterSteps(stopAfter);
  gWorld = world;
  if (!world->backend->start(*world->game)) {
    console->write("pobbly: the game did not launch");
    pobbly_report_problem("crashed");
    return 1;
  }
  return 0;
}
