/*
 * Plays a proof back in a window or headless and reports how it ended. runWatch() goes in a fixed
 * order: get the bytes from a file or over HTTP, read them into a proof, choose the assets and the
 * audio, build the ProofWatch, then hand it to one of two runners. Both runners advance the game
 * through realStep() and draw the watch's overlay on top. The headless one loops by itself and
 * compares the end with the proof; the windowed one leaves the loop to its backend and takes keys
 * through takeWatchEvent().
 */
#include "host/desktop/tools/watch_run.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/backend/desktop/curl_http_client.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/screenshot_path.h"
#include "engine/backend/sdl/sdl_audio.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/proof/game_proof.h"
#include "game/watch/proof_to_watch.h"
#include "game/watch/proof_watch.h"
#include "game/watch/watch_application.h"
#include "host/desktop/tools/state_dump.h"
#include "host/desktop/window/data_dir.h"
#include "host/desktop/window/desktop_world.h"
#include "host/desktop/window/outside_text.h"
#include "host/desktop/window/pause_sign.h"
#include "host/desktop/window/window_state.h"

namespace pobbly {

namespace {

constexpr const char* kVersionHeader = "X-Pobbly-Game-Version";
// Every request has ended by then (HttpLimits).
constexpr std::chrono::seconds kFetchWait{11};

bool readProofFile(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = printable(path) + ": cannot be read";
    return false;
  }
  // One byte over the bound is enough to refuse it as too large.
  const size_t most = ProofBounds{}.maxCompressedBytes + 1;
  bytes.resize(most);
  in.read(bytes.data(), static_cast<std::streamsize>(most));
  bytes.resize(static_cast<size_t>(in.gcount()));
  // A file shorter than the buffer sets eof and fail, which is the normal case here; only bad
  // means that the reading itself went wrong.
  if (in.bad()) {
    error = printable(path) + ": cannot be read";
    return false;
  }
  return true;
}

// One GET through the desktop's HTTP client, waited for: a world of its own holds the request.
bool fetchGame(const std::string& address, WatchedBytes& out, std::string& error) {
  Services s;
  HttpLimits limits;
  // The same size bound that a proof file is held to.
  limits.maxBodyBytes = ProofBounds{}.maxCompressedBytes;
  s.http = std::make_unique<CurlHttpClient>(limits);
  s.log = std::make_unique<StderrLog>(false);
  Director d(std::move(s), "");
  auto owner = Node::create(d);
  std::optional<HttpResponse> reply;
  // The callback stores the reply in a local variable, so the wait and the pump must both come
  // before reply is looked at. If it is still empty then, the time has run out.
  d.http().send({address, "GET GAME", {}, {kVersionHeader}}, owner, [&](const HttpResponse& r) { reply = r; });
  d.http().awaitReplies(kFetchWait);
  d.http().pump();
  if (!reply) {
    error = "the rank server gave no reply in time";
    return false;
  }
  // A status of 0 is treated as no HTTP answer at all, so the client's own error text is given.
  // Other failures show their status, and 404 has a sentence of its own.
  if (!reply->succeeded) {
    if (reply->status == 404)
      error = "the rank server keeps no game of that entry (HTTP 404)";
    else if (reply->status != 0)
      error = "the rank server cannot give the game now (HTTP " + std::to_string(reply->status) + ")";
    else
      error = "the rank server cannot be reached: " + reply->error;
    return false;
  }
  out.bytes = std::move(reply->body);
  if (const std::string* v = reply->header(kVersionHeader)) out.verifiedBy = *v;
  return true;
}

// "Final score 133000; the entry's 133000."
std::string scoresLine(const ProofWatch& watch) {
  // end is empty when no game over has been played, so it is tested before it is read.
  const auto& end = watch.playback().end();
  return std::string("final score ") + (end ? std::to_string(end->finalScore) : std::string("none (no game over)")) +
         ", the entry's " + std::to_string(watch.proof().finalScore);
}

// The score alone is not enough: the game over must also fall on the proof's last frame. With a
// proof of 5000 frames and 1200 points, a game over at frame 4990 with 1200 points does not count.
bool endsAsProved(const ProofWatch& watch) {
  const auto& end = watch.playback().end();
  return end && end->frame == watch.proof().frames && end->finalScore == watch.proof().finalScore;
}

int runHeadlessWatch(const CommandLine& cl, ProofWatch& watch, const std::string& what, std::FILE* out,
                     std::FILE* err) {
  WatchApplication app(watch);
  HeadlessBackend backend(watch.director(), app, cl.width > 0 ? cl.width : SoftwareRenderTarget::kDefaultWidth,
                          cl.height > 0 ? cl.height : SoftwareRenderTarget::kDefaultHeight);
  backend.setOverlay([&watch](Renderer& r) { watch.drawOver(r); });
  if (!backend.start()) {
    std::fprintf(err, "pobbly: the watch did not start\n");
    return 1;
  }
  // 0 means no series; the test of every in the loop also keeps the modulo from dividing by zero.
  const int every = cl.screenshotEvery > 0 ? periodFramesFor(cl.screenshotEvery) : 0;
  uint64_t shots = 0;
  // Reports a failure itself, so its callers need only return 1.
  auto shot = [&](const std::string& path) {
    std::string why;
    if (backend.screenshot(path, &why)) return true;
    std::fprintf(err, "pobbly: cannot write %s\n", why.c_str());
    return false;
  };
  // One step of the game for each step of real time, as fast as it goes: to the proof's end,
  // or for --frames frames (past the end, the game's screen runs on with no input).
  const uint64_t frames = cl.frames >= 0 ? static_cast<uint64_t>(cl.frames) : watch.proof().frames;
  // Without --frames the loop ends at the proof's length or as soon as the watch is finished. With
  // it only the frame count ends the loop: 600 on a proof of 500 frames plays 100 more.
  while (watch.playback().frame() < frames && (!watch.finished() || cl.frames >= 0)) {
    watch.realStep();
    if (every && watch.playback().frame() % every == 0 && !shot(screenshotPath(cl.screenshot, ++shots))) return 1;
  }
  // With a % in the path the last frame joins the series under the next number: after three
  // pictures of w_%03d.png it becomes w_004.png. A plain path receives the last frame itself.
  const bool numbered = every && cl.screenshot.find('%') != std::string::npos;
  if (!cl.screenshot.empty() && !shot(numbered ? screenshotPath(cl.screenshot, ++shots) : cl.screenshot)) return 1;
  std::string error;
  if (!cl.dump.empty() && !writeStateDump(watch.director(), cl.dump, &error)) {
    std::fprintf(err, "pobbly: %s\n", error.c_str());
    return 1;
  }
  // A run cut short by --frames has no end to compare, so it succeeds without a look at the score.
  if (!watch.finished()) {  // stopped on the way, as asked
    std::fprintf(out, "watched %s: %llu of %llu frames\n", what.c_str(),
                 static_cast<unsigned long long>(watch.playback().frame()),
                 static_cast<unsigned long long>(watch.proof().frames));
    return 0;
  }
  std::fprintf(out, "watched %s: %llu frames, %s\n", what.c_str(),
               static_cast<unsigned long long>(watch.proof().frames), scoresLine(watch).c_str());
  if (endsAsProved(watch)) return 0;
  std::fprintf(err, "pobbly: %s: the game played again here does not end as its proof says\n", what.c_str());
  return 1;
}

int runWindowedWatch(const CommandLine& cl, ProofWatch& watch, SdlAudio* audio, const std::string& what, std::FILE* out,
                     std::FILE* err, std::function<bool()> quitRequested) {
  // Set by takeWatchEvent() through the event filter and read by quitRequested. Both lambdas refer
  // to this variable, so it has to outlive the backend's run.
  bool close = false;
  SdlBackendOptions options;
  options.title = "Pobbly: watching a game";
  options.step = [&watch] { watch.realStep(); };
  options.overlay = [&watch](Renderer& r) { watch.drawOver(r); };
  options.eventFilter = [&](const SDL_Event& e) { return takeWatchEvent(e, watch, close); };
  options.quitRequested = [&] { return close || (quitRequested && quitRequested()); };
  options.pausedOverlay = drawPauseSign;
  // The sound device is opened through this hook and not before the run; audio is checked because
  // it may be null.
  options.afterFirstFrame = [audio] {
    if (audio) audio->openDevice();
  };
  // The size of the player's last window (read, never written: a watch keeps nothing).
  if (auto last = loadWindowState(defaultDataDir())) {
    options.width = last->width;
    options.height = last->height;
  }
  // Comes after the saved size, so that --size wins. Testing the width is enough, because the
  // parser accepts only a width and a height together.
  if (cl.width > 0) {
    options.width = cl.width;
    options.height = cl.height;
  }
  SdlBackend backend(watch.director(), options);
  if (!backend.ok()) {
    std::fprintf(err, "pobbly: cannot open a window: %s\n", backend.error().c_str());
    return 1;
  }
  if (cl.screenshotEvery > 0) backend.screenshotEvery(cl.screenshotEvery, cl.screenshot);
  // A numbered series ("shots/w_%03d.png") is its own record; only a plain path also gets the
  // last frame, as the game's window does.
  const bool numberedSeries = cl.screenshotEvery > 0 && cl.screenshot.find('%') != std::string::npos;
  if (!cl.screenshot.empty() && !numberedSeries) backend.screenshotAtEnd(cl.screenshot);
  if (cl.frames >= 0) backend.stopAfterSteps(static_cast<uint64_t>(cl.frames));
  WatchApplication app(watch);
  int rc = backend.run(app);
  // A picture that could not be written turns even a good run into exit code 1.
  if (!backend.shotError().empty()) {
    std::fprintf(err, "pobbly: cannot write %s\n", backend.shotError().c_str());
    rc = 1;
  }
  if (watch.finished()) std::fprintf(out, "watched %s: %s\n", what.c_str(), scoresLine(watch).c_str());
  return rc;
}

}  // namespace

// Keeps the scheme and host and replaces the rest: host/play/?lang=en&watch=ab12#top becomes
// host/api/game/ab12. An address without a watch parameter comes back unchanged.
std::string gameAddress(const std::string& url) {
  const size_t query = url.find('?');
  if (query == std::string::npos) return url;
  // at stands on the ? first and then on each &, so at + 1 is where a parameter starts. The name
  // must open the parameter: rewatch=5 does not match.
  for (size_t at = query; at != std::string::npos; at = url.find('&', at + 1)) {
    const std::string_view param = std::string_view(url).substr(at + 1);
    if (!param.starts_with("watch=")) continue;
    // Without a following & or # the count is npos - 6, still far past the end, so substr() takes
    // the whole rest.
    const std::string id(param.substr(6, param.find_first_of("&#") - 6));
    const size_t scheme = url.find("://");
    // The search starts behind the :// so that its slashes are not taken for the path. Looking for
    // ? as well covers an address that has a query but no path.
    const size_t path = url.find_first_of("/?", scheme == std::string::npos ? 0 : scheme + 3);
    return url.substr(0, path) + "/api/game/" + id;
  }
  return url;
}

bool loadWatchedBytes(const std::string& fileOrUrl, WatchedBytes& out, std::string& error) {
  if (isHttpUrl(fileOrUrl)) return fetchGame(gameAddress(fileOrUrl), out, error);
  out.verifiedBy.reset();
  return readProofFile(fileOrUrl, out.bytes, error);
}

bool takeWatchEvent(const SDL_Event& e, ProofWatch& watch, bool& close) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      const SDL_Scancode key = e.key.keysym.scancode;
      if (key == SDL_SCANCODE_F11) return false;  // the window's fullscreen
      // The repeats of a held key are kept from the game but not acted on; otherwise holding Space
      // would switch the pause on and off.
      if (e.key.repeat) return true;
      static constexpr SDL_Scancode kSpeedKeys[][2] = {{SDL_SCANCODE_1, SDL_SCANCODE_KP_1},
                                                       {SDL_SCANCODE_2, SDL_SCANCODE_KP_2},
                                                       {SDL_SCANCODE_3, SDL_SCANCODE_KP_3},
                                                       {SDL_SCANCODE_4, SDL_SCANCODE_KP_4}};
      // The row number is also the index into ProofWatch::kSpeeds, so both tables must keep the
      // same order, and kSpeeds needs an entry for each row here.
      for (size_t i = 0; i < std::size(kSpeedKeys); ++i)
        if (key == kSpeedKeys[i][0] || key == kSpeedKeys[i][1]) watch.setSpeed(ProofWatch::kSpeeds[i]);
      if (key == SDL_SCANCODE_SPACE) watch.togglePause();
      if (key == SDL_SCANCODE_END) watch.jumpToEnd();
      if (key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_AC_BACK) close = true;
      // Keys that do nothing in a watch are kept from the game too.
      return true;
    }
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return true;
    default:
      return false;
  }
}

int runWatch(const CommandLine& cl, std::FILE* out, std::FILE* err, std::function<bool()> quitRequested) {
  // SDL's video starts before any thread of the watch (the fetch's, the audio's): see SdlVideoHold.
  std::unique_ptr<SdlVideoHold> video;
  // video is declared first and so released last, after the watch is gone. A headless run leaves
  // it null.
  if (!cl.headless) video = std::make_unique<SdlVideoHold>();
  const std::string what = printable(cl.watch);
  std::string error;
  WatchedBytes got;
  if (!loadWatchedBytes(cl.watch, got, error)) {
    std::fprintf(err, "pobbly: %s: %s\n", what.c_str(), error.c_str());
    return 1;
  }
  // The version is passed as a view into got, which must stay unchanged during the call.
  ProofToWatch read =
      readProofToWatch(got.bytes, got.verifiedBy ? std::optional<std::string_view>(*got.verifiedBy) : std::nullopt);
  if (!read.proof) {
    std::fprintf(err, "pobbly: %s: %s\n", what.c_str(), read.refusal.c_str());
    return 1;
  }
  std::string assets;
  if (!chooseAssetsDir(cl, assets, error)) {
    std::fprintf(err, "pobbly: %s\n", error.c_str());
    return 1;
  }
  // The sounds are kept for a dump, as a headless run keeps them.
  StderrLog audioLog(cl.verbose);
  std::unique_ptr<AudioEngine> audio;
  SdlAudio* sdlAudio = nullptr;
  if (cl.headless) {
    // Without --dump nothing reads the recorded calls, so the limit is 0.
    audio = std::make_unique<RecordingAudio>(cl.dump.empty() ? 0 : kRecordsKept);
  } else {
    auto a = SdlAudio::create(assets, audioLog);
    // The plain pointer is kept because ownership moves on to the watch, while the windowed runner
    // still has to open the device.
    sdlAudio = a.get();
    audio = std::move(a);
  }
  ProofWatch watch(std::move(*read.proof), assets, std::move(audio), std::make_unique<StderrLog>(cl.verbose));
  return cl.headless ? runHeadlessWatch(cl, watch, what, out, err)
                     : runWindowedWatch(cl, watch, sdlAudio, what, out, err, std::move(quitRequested));
}

}  // namespace pobbly
