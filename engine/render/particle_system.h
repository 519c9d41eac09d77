// Particle systems described by the particle editors' XML property lists: an emitter that
// sends out particles for its duration (-1: for ever) and lets each live out its lifespan, in
// gravity mode (speed, gravity, radial and tangential acceleration) or radius mode (particles
// circling in to a radius). It steps in the fixed 1/60 s frames of the world with its own small
// generator, so a burst looks the same on every run. Particles live in the system's own space:
// moving the system moves them too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/particle_config.h"
#include "engine/render/renderer.h"

namespace pobbly {

class Texture;

class ParticleSystem : public Node {
 public:
  ParticleSystem(Director& director, ParticleConfig config, std::string plistPath);
  ~ParticleSystem() override;

  // plistPath is an asset path; its textureFileName is looked up next to it, then under the
  // assets root, and a soft round dot stands in when neither exists. nullptr when the list
  // cannot be read. The system takes its position from the list's source position.
  static std::shared_ptr<ParticleSystem> create(Director& director, const std::string& plistPath);
  // Reads the list and finds its picture now, so that the first system made from it later
  // reads no file; false when the list cannot be read (said when a system is made from it).
  static bool preload(Director& director, const std::string& plistPath);

  const ParticleConfig& config() const { return config_; }
  Texture* texture() const { return texture_.get(); }

  // Additive blending on or off (the list's blend functions choose the start).
  void setBlendAdditive(bool additive) { additive_ = additive; }
  bool isBlendAdditive() const { return additive_; }

  // Called once, on the frame the system finishes; the callback may remove the system.
  void setOnFinished(std::function<void()> fn) { onFinished_ = std::move(fn); }

  // Emission has ended and no particle is alive.
  bool isFinished() const { return !active_ && particles_.empty(); }
  bool isActive() const { return active_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Seeds the system's generator (the default seed comes from the list's path).
  void setSeed(uint32_t seed) { rng_ = seed ? seed : 1; }

  // One 1/60 s step of emission and motion (scheduled on every frame while the system runs).
  void update();

  void onEnter() override;
  void draw(DrawContext& dc) override;
  const char* className() const override { return "ParticleSystem"; }
  std::string shows() const override { return plistPath_; }

  struct Particle {
    Vec2 pos;
    Vec2 dir;
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radians
    float color[4] = {}, deltaColor[4] = {};
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
  };
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  static std::shared_ptr<Texture> textureFor(Director& director, const ParticleConfig& config,
                                             const std::string& plistPath);
  // The most particles alive at once that the description allows.
  size_t expectedPeak() const;
  float random11();  // uniform in [-1, 1]
  void addParticle();

  ParticleConfig config_;
  std::string plistPath_;
  std::shared_ptr<Texture> texture_;
  std::vector<Particle> particles_;
  std::vector<Vertex> scratch_;
  uint32_t rng_ = 1;
  bool additive_ = false;
  bool active_ = true;
  bool finishedNotified_ = false;
  int elapsedFrames_ = 0;
  float emitCounter_ = 0;
  std::function<void()> onFinished_;
};

}  // namespace pobbly
