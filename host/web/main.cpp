// The browser program: one world with the browser's services, the game, and the WebGL window.
// The page (shell.js) sizes the canvas, forwards input and visibility through the exported
// pobbly_* functions, and reads the figures and the state the tests look at.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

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
#include "host/desktop/settable_clock.h"
#include "host/desktop/state_dump.h"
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
// clang-format on

struct WebWorld {
  std::unique_ptr<Director> director;
  std::unique_ptr<WebHost> host;
  std::unique_ptr<GameApplication> game;
  std::unique_ptr<WebBackend> backend;
  std::string state;  // the last state document handed to the page
};

WebWorld* gWorld = nullptr;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void pobbly_pointer(int kind, int id, double x, double y) {
  if (gWorld) gWorld->backend->pointer(kind, id, x, y);
}
EMSCRIPTEN_KEEPALIVE void pobbly_back() {
  if (gWorld) gWorld->backend->backKey();
}
EMSCRIPTEN_KEEPALIVE void pobbly_text_replace(const char* utf8) {
  if (gWorld && utf8) gWorld->backend->replaceText(utf8);
}
EMSCRIPTEN_KEEPALIVE void pobbly_text_return() {
  if (gWorld) gWorld->backend->textReturn();
}
EMSCRIPTEN_KEEPALIVE void pobbly_visibility(int visible) {
  if (gWorld) gWorld->backend->visibility(visible != 0);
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
  gWorld->state = stateDumpText(*gWorld->director);
  return gWorld->state.c_str();
}

}  // extern "C"

// main([clockSeconds [steps]]): the page's ?clock= and ?frames=. A clock given starts at that
// time and runs on with game time, as a desktop script's `clock` line does, so one clock gives
// one board; steps given stop the game after that many steps (the picture stays), as the
// desktop's --frames does, so both programs can be pictured at the same moment.
int main(int argc, char** argv) {
  Services s;
  s.log = std::make_unique<StderrLog>(false);
  s.settings = std::make_unique<TextSettingsStore>(std::make_unique<LocalStorageSlot>(kSettingsItem), s.log.get());
  s.audio = std::make_unique<WebAudio>(kAssets);
  s.host = std::make_unique<RegistryHostBridge>();
  SettableClock* settable = nullptr;
  if (argc > 1 && argv[1][0] != '\0') {
    auto clock = std::make_unique<SettableClock>(std::strtoll(argv[1], nullptr, 10));
    settable = clock.get();
    s.clock = std::move(clock);
  } else {
    s.clock = std::make_unique<SystemClock>();
  }
  s.random = std::make_unique<StdRandom>();
  s.http = std::make_unique<WebHttpClient>();
  if (char* origin = pobbly_page_origin()) {
    s.rankServer = origin;
    std::free(origin);
  }

  auto* world = new WebWorld();
  world->director = std::make_unique<Director>(std::move(s), kAssets);
  Director& d = *world->director;
  if (settable) settable->follow(d);
  world->host = std::make_unique<WebHost>(d.clock(), d.log(), POBBLY_WEB_SIGN_KEY);
  world->host->install(static_cast<RegistryHostBridge&>(d.host()));
  world->game = std::make_unique<GameApplication>(d);
  world->backend = std::make_unique<WebBackend>(d, kCanvas);
  if (!world->backend->ok()) {
    d.log().write("pobbly: " + world->backend->error());
    return 1;
  }
  if (argc > 2) world->backend->stopAfterSteps(std::strtoull(argv[2], nullptr, 10));
  gWorld = world;
  if (!world->backend->start(*world->game)) {
    d.log().write("pobbly: the game did not launch");
    return 1;
  }
  return 0;
}
