// The game inside the Android application: one world (the director and its services, with the
// JNI host bridge), the surface entry, the renderer of the current drawing surface and the
// frame pacing of the host's render thread. Everything here runs on that thread.
#pragma once

#include <jni.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/director.h"
#include "game/app/surface_entry.h"

namespace pobbly {

class Gles2Renderer;
class JavaHttpClient;
class Renderer;

struct AndroidAppConfig {
  // The asset pack's folder among the APK's assets ("pack"): pictures, sounds, particle
  // descriptions and fonts are read from there in place through the Java side.
  std::string assetsDir;
  std::string dataDir;     // the app's private files: settings.db
  std::string rankServer;  // the rank server's address, a build setting; empty: none
  // Where frames go on the host's current GL context: 0 is the surface's own framebuffer; a
  // desktop JVM, which has no surface, hands an offscreen one and keeps each frame to read.
  uint32_t outputFramebuffer = 0;
  bool keepFrames = false;
};

// The font name the Java side resolves to the system's CJK font (the pack's subset font where
// the system has none); "黑体" maps to it.
inline constexpr const char* kSystemCjkFont = "system-cjk";

class AndroidApp {
 public:
  static constexpr int kMaxCatchUpSteps = 4;

  AndroidApp(JavaVM* vm, AndroidAppConfig config);
  ~AndroidApp();
  AndroidApp(const AndroidApp&) = delete;
  AndroidApp& operator=(const AndroidApp&) = delete;

  // The renderer's surface entry (onSurfaceCreated): the first call makes the renderer, sets
  // the frame size, creates the one application and starts it; a later call means the old
  // surface and every GL object went with it, so the renderer is made again on the new one
  // and the surface entry reloads textures and posts "event_come_to_foreground".
  void surfaceCreated(int width, int height);
  // The surface's pixel size changed (onSurfaceChanged).
  void surfaceChanged(int width, int height);
  // One call of the host's render loop: the fixed 1/60 s steps that real time asks for (at
  // most kMaxCatchUpSteps; a longer stall is dropped, not replayed), then one drawing; once
  // the game has ended, a black frame.
  void drawFrame();
  // The host went to the background and came back; the settings are flushed on the way out,
  // since the system may end a background process without warning.
  void pause();
  void resume();
  // The activity has stopped (it is out of sight): the system may end the process from here
  // on without a word, so a game in play is saved as the quit prompt's save keeps it, and
  // goes on unchanged if the player comes back. True when a game was saved.
  bool stop();
  void backKey();
  // The platform's text dialog was answered: OK's whole text goes to the focused field, and
  // either answer ends the field's editing at the end of the next step (once the text is in),
  // so that a tap on the field opens the dialog again.
  void textEntered(std::string text);
  void textCancelled();
  // Touch events in surface pixels, origin top left (MotionEvent's coordinates).
  enum class TouchPhase { Down = 0, Move = 1, Up = 2, Cancel = 3 };
  void touch(TouchPhase phase, int id, float x, float y);

  Director& director() { return *director_; }
  SurfaceEntry& entry() { return *entry_; }
  Renderer* renderer();
  // The HTTP client, whose replies the Java side hands in from its own threads.
  JavaHttpClient& http() { return *http_; }
  int surfacesCreated() const { return surfaces_; }

 private:
  void makeRenderer();
  // A text field took the focus (request) or gave it up: the platform's dialog opens or closes.
  void textInputChanged(const TextInputRequest* request);
  // The frame hook: ends the focused field's editing once the dialog has been answered.
  void endAnsweredEditing();

  AndroidAppConfig config_;
  JavaHttpClient* http_ = nullptr;  // owned by the director
  std::unique_ptr<Director> director_;
  std::unique_ptr<SurfaceEntry> entry_;
  std::unique_ptr<Gles2Renderer> gles2_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  double accumulator_ = 0;
  int surfaces_ = 0;
  bool dialogAnswered_ = false;
};

}  // namespace pobbly
