// Drives the whole game headless on a fresh world, the way a player's input reaches it: boot
// the application, tap at design points, press buttons, advance time, then read the node tree,
// the settings store, the recorded sounds and the host calls.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "game/app/surface_entry.h"
#include "game/board/new_game_view.h"
#include "tests/support/test_world.h"

namespace pobbly::test {

class SceneDriver {
 public:
  // settings: keys stored before launch, as a fresh installation with these changes.
  explicit SceneDriver(std::function<void(SettingsStore&)> settings = {}) {
    if (settings) settings(*world.settings);
  }

  // Starts the application as the host's first surface creation does.
  void boot(int width = 480, int height = 854) {
    entry = std::make_unique<SurfaceEntry>(world.d());
    entry->surfaceCreated(width, height);
  }

  Director& director() { return world.d(); }
  MemorySettingsStore& settings() { return *world.settings; }
  RecordingAudio& audio() { return *world.audio; }
  RegistryHostBridge& host() { return *world.host; }
  FixedClock& clock() { return *world.clock; }

  // --- time ---
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }
  void frames(int n) { world.frames(n); }

  // --- input; each event is handled at the start of the next frame ---
  void fingerDown(Vec2 p, int id = 1) { world.d().touchDown(id, p); frames(1); }
  void fingerMove(Vec2 p, int id = 1) { world.d().touchMove(id, p); frames(1); }
  void fingerUp(Vec2 p, int id = 1) { world.d().touchUp(id, p); frames(1); }
  void cancelTouch(int id = 1) { world.d().touchCancel(id); frames(1); }
  void tap(Vec2 p) { fingerDown(p); fingerUp(p); }
  void backKey() { world.d().backKey(); frames(1); }

  // --- reading the scene ---
  Scene* scene() const { return world.director->runningScene(); }
  // The scene's one layer, when it is of type T.
  template <class T>
  T* layer() const {
    Scene* s = world.director->currentScene();
    if (!s) return nullptr;
    for (auto& c : s->children())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  NewGameView* game() const { return layer<NewGameView>(); }
  // The first node with the tag anywhere in the running scene, depth first.
  Node* findByTag(int tag) const {
    Scene* s = world.director->currentScene();
    return s ? findIn(*s, tag) : nullptr;
  }
  std::vector<std::string> effects() const { return world.audio->effects(); }

  TestWorld world;
  std::unique_ptr<SurfaceEntry> entry;

 private:
  static Node* findIn(Node& n, int tag) {
    for (auto& c : n.children()) {
      if (c->tag() == tag) return c.get();
      if (Node* f = findIn(*c, tag)) return f;
    }
    return nullptr;
  }
};

}  // namespace pobbly::test
