// Particle descriptions: the particle editors' XML property lists, read into the settings of
// an emitter. Every number is checked on reading: counts and rates have bounds, and a list
// that asks for more is refused with the reason, so a damaged file never costs the memory or
// the time it names.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/geometry.h"

namespace pobbly {

// The most particles one system may hold alive, and the fastest it may emit them.
inline constexpr int kMaxParticles = 10000;
inline constexpr float kMaxEmissionRate = 100000;
// The largest particle description read.
inline constexpr size_t kMaxParticleListBytes = 1024 * 1024;

struct ParticleConfig {
  enum class Mode { Gravity = 0, Radius = 1 };
  Mode mode = Mode::Gravity;
  float duration = -1;  // seconds of emission; -1 emits for ever
  int maxParticles = 0;
  float emissionRate = 0;  // particles per second; maxParticles / lifespan unless given
  float life = 0, lifeVar = 0;
  float angle = 0, angleVar = 0;  // degrees, counter-clockwise from +x
  Vec2 sourcePosition, positionVar;
  float startColor[4] = {1, 1, 1, 1}, startColorVar[4] = {};
  float endColor[4] = {1, 1, 1, 0}, endColorVar[4] = {};
  float startSize = 0, startSizeVar = 0;
  float endSize = -1, endSizeVar = 0;                                  // -1: keeps its start size
  float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;  // degrees, clockwise
  // gravity mode
  Vec2 gravity;
  float speed = 0, speedVar = 0;
  float radialAccel = 0, radialAccelVar = 0;
  float tangentialAccel = 0, tangentialAccelVar = 0;
  // radius mode
  float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
  float rotatePerSecond = 0, rotatePerSecondVar = 0;  // degrees per second
  int blendSource = 770;                              // GL_SRC_ALPHA
  int blendDestination = 771;                         // GL_ONE_MINUS_SRC_ALPHA
  std::string textureFileName;

  // The longest a particle lives, in seconds.
  float maxLife() const { return life + (lifeVar > 0 ? lifeVar : -lifeVar); }
};

// Reads a particle property list; false (with the reason in error, "FILE: message") when the
// file is missing or too large, is not a property list, describes no particles or asks for
// more than the bounds above.
bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string* error = nullptr);
// The same from the list's text; file names it in messages.
bool parseParticleConfig(std::string_view text, const std::string& file, ParticleConfig& out,
                         std::string* error = nullptr);

}  // namespace pobbly
