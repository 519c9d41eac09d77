// The director owns one world: the services, the scene being shown, the scheduler, the action
// manager, the input dispatchers and the caches. It advances the world in fixed steps of
// 1/60 s. Nothing in the engine or the game reaches a service except through its director, so
// a test builds a fresh world by building a fresh director.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/action_manager.h"
#include "engine/core/geometry.h"
#include "engine/core/key_focus.h"
#include "engine/core/notification_center.h"
#include "engine/core/scheduler.h"
#include "engine/core/text_input.h"
#include "engine/core/touch.h"
#include "engine/core/view.h"
#include "engine/services/clock.h"
#include "engine/services/http_client.h"

namespace pobbly {

class AudioEngine;
class Clock;
class HostBridge;
class Layer;
class Log;
class Random;
class Renderer;
class Scene;
class SettingsStore;
class SpriteFrameCache;
class TextureCache;
class FontCache;
class ParticleConfigCache;
class Transition;

// What an application adds to the engine's services, which the engine knows nothing of (a
// game's server addresses, say): the director owns it with the rest, and the application's own
// code finds it again through services().app.
class AppServices {
 public:
  virtual ~AppServices() = default;
};

// One set of services; the director owns them.
struct Services {
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<AudioEngine> audio;
  std::unique_ptr<HostBridge> host;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Random> random;
  std::unique_ptr<Log> log;
  std::unique_ptr<HttpClient> http;  // the test double when none is given
  std::unique_ptr<AppServices> app;  // the application's own; none when not given
};

// Something that runs once per frame after actions (the HTTP reply pump, recorders).
using FrameHook = std::function<void()>;

class Director {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  // assetsRoot: folder that asset paths ("UI/kuang.png") are relative to.
  Director(Services services, std::string assetsRoot);
  ~Director();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  // --- services ---
  SettingsStore& settings() { return *services_.settings; }
  AudioEngine& audio() { return *services_.audio; }
  HostBridge& host() { return *services_.host; }
  // The services' clock, read through the director so that watchers see every reading.
  Clock& clock() { return watchedClock_; }
  Random& random() { return *services_.random; }
  Log& log() { return *services_.log; }
  HttpClient& http() { return *services_.http; }
  Services& services() { return services_; }

  Scheduler& scheduler() { return scheduler_; }
  ActionManager& actionManager() { return actions_; }
  TouchDispatcher& touchDispatcher() { return touches_; }
  NotificationCenter& notifications() { return notifications_; }
  TextureCache& textures() { return *textures_; }
  SpriteFrameCache& spriteFrames() { return *frames_; }
  FontCache& fonts() { return *fonts_; }
  ParticleConfigCache& particleConfigs() { return *particleConfigs_; }
  std::string assetPath(const std::string& relative) const;

  // --- the drawing surface and settings of the main loop ---
  DrawingView& view() { return view_; }
  void attachView() { viewAttached_ = true; }
  bool hasView() const { return viewAttached_; }
  Size designSize() const { return view_.designResolution(); }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool displayStats() const { return displayStats_; }
  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double animationInterval() const { return animationInterval_; }

  // --- scenes ---
  void runWithScene(std::shared_ptr<Scene> scene);
  // Takes effect at the start of the next frame. A transition scene shows the change; the
  // old scene is destroyed when it ends, and input is held while it runs.
  void replaceScene(std::shared_ptr<Scene> scene);
  Scene* runningScene() const { return running_.get(); }
  // The scene being shown, or the one a running transition brings in.
  Scene* currentScene() const;
  bool isTransitioning() const;
  // Called by a transition when it has ended: the new scene becomes the running one and the
  // old one is destroyed.
  void finishTransition();

  // Stops and resumes the whole main loop: no input, timers, actions or drawing while paused.
  void pause();
  void resume();
  bool isPaused() const { return paused_; }
  // Ends the application: the running scene is taken down and the settings store closed.
  void end();
  bool hasEnded() const { return ended_; }

  // --- the frame ---
  // One step of 1/60 s, in this order: pending scene change, input events, scheduled
  // callbacks, actions, transitions, frame hooks (HTTP replies). Drawing is separate.
  void step();
  // Draws the running scene; `over`, when given, draws on top of it in design points (a
  // host's pause sign).
  void draw(Renderer& renderer, const std::function<void(Renderer&)>& over = {});
  uint64_t frameIndex() const { return frame_; }
  // Increasing numbers for the order in which nodes join their parents.
  uint64_t nextArrival() { return ++arrival_; }
  void addFrameHook(FrameHook hook) { hooks_.push_back(std::move(hook)); }

  // --- input, queued for the next step (design points) ---
  struct InputEvent {
    // Text, Compose, Backspace, Return and ReplaceText go to the node holding the text focus.
    // KeyDown and KeyUp (id: the Key) and Pointer (a pointer moved with no button down) go to
    // the keyboard's focus, which turns presses into touches.
    enum Kind { Down, Move, Up, Cancel, Back, Text, Compose, Backspace, Return, ReplaceText, KeyDown, KeyUp, Pointer } kind;
    int id = 0;
    Vec2 p{};
    std::string text{};  // Text, Compose, ReplaceText
  };
  // Watchers (recorders) see each queued event as the step takes it, just before it is
  // dispatched, and each reading of the clock with its value. Several may watch at once.
  using WatchId = uint64_t;
  WatchId watchInput(std::function<void(const InputEvent&)> watcher);
  void unwatchInput(WatchId id);
  // Watchers of what reaches the scene: the queued touches, back key and text, and the touches
  // that key presses make, each as it is dispatched; not the keys and pointer moves themselves.
  // A game's proof is made of these, so it holds touches however they were given.
  WatchId watchSceneInput(std::function<void(const InputEvent&)> watcher);
  WatchId watchClock(std::function<void(int64_t seconds)> watcher);
  void unwatchClock(WatchId id);
  // Any event as it was recorded (replays, proofs).
  void queueInput(InputEvent e) { input_.push_back(std::move(e)); }
  void touchDown(int id, Vec2 p);
  void touchMove(int id, Vec2 p);
  void touchUp(int id, Vec2 p);
  void touchCancel(int id);
  void backKey();
  // Keys for the keyboard's focus (key_focus.h), and a pointer's move that hides its highlight.
  void keyDown(Key key);
  void keyUp(Key key);
  void pointerMoved();
  KeyFocus& keyFocus() { return keyFocus_; }
  const KeyFocus& keyFocus() const { return keyFocus_; }
  // An event made in this step from the keys (a press's touch): its watchers see it and it is
  // dispatched at once.
  void deliverToScene(const InputEvent& e);
  // Text entry for the node holding the focus (dropped when none does).
  void typeText(std::string utf8);
  void composeText(std::string utf8);
  void textBackspace();
  void textReturn();
  void replaceText(std::string utf8);

  // --- the text focus ---
  // The node takes the focus from any other; the listener hears of it.
  void setTextInputFocus(TextInputTarget* target, std::weak_ptr<Node> owner);
  // Gives the focus up if the target holds it.
  void clearTextInputFocus(TextInputTarget* target);
  // The target holding the focus, while its node is alive.
  TextInputTarget* textInputFocus() const;
  // The platform's part: told the field's request when a field takes the focus, and nullptr
  // when the focus goes (the desktop starts and stops SDL's text input; Android opens its
  // dialog).
  void setTextInputListener(std::function<void(const TextInputRequest*)> listener) {
    textInputListener_ = std::move(listener);
  }
  // The layers that take the back key, registered while in the running scene.
  void addKeypadLayer(Layer* layer);
  void removeKeypadLayer(Layer* layer);

 private:
  void applyPendingScene();
  void dispatch(const InputEvent& e);

  Services services_;
  std::string assetsRoot_;
  Scheduler scheduler_;
  ActionManager actions_;
  TouchDispatcher touches_;
  NotificationCenter notifications_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<SpriteFrameCache> frames_;
  std::unique_ptr<FontCache> fonts_;
  std::unique_ptr<ParticleConfigCache> particleConfigs_;
  DrawingView view_;
  bool viewAttached_ = false;
  bool displayStats_ = false;
  double animationInterval_ = kFrameSeconds;

  std::shared_ptr<Scene> running_;
  std::shared_ptr<Scene> next_;
  bool paused_ = false;
  bool ended_ = false;
  uint64_t frame_ = 0;
  uint64_t arrival_ = 0;
  std::deque<InputEvent> input_;
  std::vector<Layer*> keypadLayers_;
  std::vector<FrameHook> hooks_;
  // Forwards to services_.clock and tells the clock watchers.
  class WatchedClock : public Clock {
   public:
    explicit WatchedClock(Director& d) : d_(d) {}
    int64_t nowSeconds() const override;

   private:
    Director& d_;
  };
  WatchedClock watchedClock_{*this};
  WatchId nextWatch_ = 0;
  std::vector<std::pair<WatchId, std::function<void(const InputEvent&)>>> inputWatchers_;
  std::vector<std::pair<WatchId, std::function<void(const InputEvent&)>>> sceneInputWatchers_;
  std::vector<std::pair<WatchId, std::function<void(int64_t)>>> clockWatchers_;
  TextInputTarget* textTarget_ = nullptr;
  std::weak_ptr<Node> textOwner_;
  std::function<void(const TextInputRequest*)> textInputListener_;
  KeyFocus keyFocus_{*this};
};

}  // namespace pobbly
