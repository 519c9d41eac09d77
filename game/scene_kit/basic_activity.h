// The base layer of every scene: places pictures, plays sounds under the player's two sound
// switches, and turns host strings into byte strings for the host calls.
#pragma once

#include <memory>
#include <string>

#include "engine/core/layer.h"
#include "engine/services/host_bridge.h"

namespace pobbly {

class Sprite;

// The host class that supplies identifiers, time stamps, signatures and sharing.
inline constexpr const char* kHostClass = "net/qerva/pobbly/PobblyMM";

class BasicActivity : public Layer {
 public:
  explicit BasicActivity(Director& director) : Layer(director) {}
  const char* className() const override { return "BasicActivity"; }

  // Runs the engine layer's own initialisation; subclasses extend it.
  virtual bool init() { return true; }

  // A sprite of the image at the position, added to this layer at z without a tag; nothing
  // (and no child) when the image cannot be loaded.
  Sprite* addSprite(const std::string& path, Vec2 position, int z);
  // Plays the effect once while "SoundisOpen" is true; otherwise stops every effect.
  void playSoundEffect(const std::string& path);
  // Starts the music while "MusicisOpen" is true; otherwise stops the background music.
  void playBackgroundMusic(const std::string& path, bool loop);

  // The host string's UTF-8 bytes as a new zero-terminated string owned by the caller, or
  // nothing for an empty string.
  static std::unique_ptr<char[]> JstringToChar(HostBridge& environment, const HostValue& hostString);

  // Host calls for the rank requests; nothing when the method is missing or returns "".
  std::unique_ptr<char[]> getImei();
  std::unique_ptr<char[]> getTime();
  std::unique_ptr<char[]> getSign();
  std::unique_ptr<char[]> getSetSign();
  // The host's signature of a game proof whose SHA-256 is `proofSha256` (lowercase hex).
  std::unique_ptr<char[]> getProofSign(const std::string& proofSha256);

 private:
  std::unique_ptr<char[]> callHostText(const char* method, const char* signature, const std::vector<HostValue>& args);
};

// The construction pattern of every scene layer: construct, initialise, hand to shared
// ownership; nothing when initialisation fails.
template <class T>
std::shared_ptr<T> createLayer(Director& director) {
  auto layer = makeNode<T>(director);
  if (!layer->init()) return nullptr;
  return layer;
}

// A new scene holding one new layer of type T.
template <class T>
std::shared_ptr<Scene> sceneWith(Director& director) {
  auto scene = Scene::create(director);
  if (auto layer = T::create(director)) scene->addChild(layer);
  return scene;
}

}  // namespace pobbly
