/*
 * Turns a particle property list into emitter settings. Both public functions parse the list into
 * a dictionary, one from text and one from a file, and pass it to configFrom. There the numbers
 * are checked against their bounds before conversion, missing keys get defaults, and the emission
 * rate is worked out if the list gives none. The result is built in a local object and moved to
 * out at the end, so a refused list leaves out as it was.
 */
#include "engine/render/particle_config.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/render/plist_reader.h"

namespace pobbly {

namespace {

// Every number of a description stays within this, so that none overflows on its way into a
// float or a count of frames (a duration of 10^7 s is still a whole number of frames in an int).
constexpr double kMaxMagnitude = 1e7;

// Ten significant digits show a value just past a bound in full: 10000001 stays as it is, where
// plain %g would print 1e+07.
std::string shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

float num(const PlistDict& d, std::string_view key, float fallback = 0) {
  auto it = d.find(key);
  return it == d.end() ? fallback : static_cast<float>(it->second.number);
}

bool hasKey(const PlistDict& d, std::string_view key) { return d.find(key) != d.end(); }

// Appends each part to the prefix, so "startColor" reads startColorRed to startColorAlpha. A
// missing channel takes its own fallback without touching the others.
void readColor(const PlistDict& d, const std::string& prefix, float out[4], const float fallback[4]) {
  static const char* kParts[4] = {"Red", "Green", "Blue", "Alpha"};
  for (int i = 0; i < 4; ++i) out[i] = num(d, prefix + kParts[i], fallback[i]);
}

// The emitter a property list's dictionary describes, every number checked against its bound.
bool configFrom(const PlistDict& d, const std::string& file, ParticleConfig& out, std::string* error) {
  // Compared before the cast to int, so 10000.5 is refused rather than cut to 10000. It runs ahead
  // of the general check because its limit is tighter and has its own message.
  if (auto it = d.find("maxParticles"); it != d.end() && it->second.number > kMaxParticles) {
    if (error)
      *error = file + ": maxParticles is " + shown(it->second.number) + ", more than the " +
               std::to_string(kMaxParticles) + " a system holds";
    return false;
  }
  // Written as a negated <= so that NaN, which fails the comparison, is refused along with
  // infinities. The casts to int below rely on this, since converting an out-of-range float to int
  // is undefined.
  for (const auto& [key, value] : d)
    if (!(std::fabs(value.number) <= kMaxMagnitude)) {
      if (error) *error = file + ": " + key + " is " + shown(value.number) + ", beyond what an emitter takes";
      return false;
    }

  ParticleConfig c;
  // The value is truncated first, and whatever is not 1 then means gravity.
  c.mode = static_cast<int>(num(d, "emitterType")) == 1 ? ParticleConfig::Mode::Radius : ParticleConfig::Mode::Gravity;
  c.duration = num(d, "duration", -1);
  c.maxParticles = static_cast<int>(num(d, "maxParticles"));
  c.life = num(d, "particleLifespan");
  c.lifeVar = num(d, "particleLifespanVariance");
  c.angle = num(d, "angle");
  c.angleVar = num(d, "angleVariance");
  c.sourcePosition = {num(d, "sourcePositionx"), num(d, "sourcePositiony")};
  c.positionVar = {num(d, "sourcePositionVariancex"), num(d, "sourcePositionVariancey")};
  const float zero[4] = {0, 0, 0, 0};
  const float startFallback[4] = {1, 1, 1, 1};
  const float endFallback[4] = {1, 1, 1, 0};
  readColor(d, "startColor", c.startColor, startFallback);
  readColor(d, "startColorVariance", c.startColorVar, zero);
  readColor(d, "finishColor", c.endColor, endFallback);
  readColor(d, "finishColorVariance", c.endColorVar, zero);
  c.startSize = num(d, "startParticleSize");
  c.startSizeVar = num(d, "startParticleSizeVariance");
  c.endSize = num(d, "finishParticleSize", -1);
  c.endSizeVar = num(d, "finishParticleSizeVariance");
  c.startSpin = num(d, "rotationStart");
  c.startSpinVar = num(d, "rotationStartVariance");
  c.endSpin = num(d, "rotationEnd");
  c.endSpinVar = num(d, "rotationEndVariance");
  c.gravity = {num(d, "gravityx"), num(d, "gravityy")};
  c.speed = num(d, "speed");
  c.speedVar = num(d, "speedVariance");
  c.radialAccel = num(d, "radialAcceleration");
  c.radialAccelVar = num(d, "radialAccelVariance");
  c.tangentialAccel = num(d, "tangentialAcceleration");
  c.tangentialAccelVar = num(d, "tangentialAccelVariance");
  c.maxRadius = num(d, "maxRadius");
  c.maxRadiusVar = num(d, "maxRadiusVariance");
  c.minRadius = num(d, "minRadius");
  c.minRadiusVar = num(d, "minRadiusVariance");
  c.rotatePerSecond = num(d, "rotatePerSecond");
  c.rotatePerSecondVar = num(d, "rotatePerSecondVariance");
  c.blendSource = static_cast<int>(num(d, "blendFuncSource", 770));
  c.blendDestination = static_cast<int>(num(d, "blendFuncDestination", 771));
  if (auto it = d.find("textureFileName"); it != d.end()) c.textureFileName = it->second.text;

  // Tested after truncation, so a missing count and one of 0.5 both end here as 0.
  if (c.maxParticles <= 0) {
    if (error) *error = file + ": maxParticles is not positive";
    return false;
  }

  // A rate of zero or below counts as not given. With 200 particles and a life of 2 s it then
  // becomes 100 per second; if life is not positive either, it stays 0.
  if (hasKey(d, "emissionRate") && num(d, "emissionRate") > 0)
    c.emissionRate = num(d, "emissionRate");
  else if (c.life > 0)
    c.emissionRate = static_cast<float>(c.maxParticles) / c.life;
  // A tiny lifespan asks for a vast rate; the count of live particles bounds it anyway.
  c.emissionRate = std::min(c.emissionRate, kMaxEmissionRate);
  out = std::move(c);
  return true;
}

}  // namespace

bool parseParticleConfig(std::string_view text, const std::string& file, ParticleConfig& out, std::string* error) {
  PlistDict d;
  std::string why;
  if (!parsePlistText(text, d, &why)) {
    if (error) *error = file + ": " + why;
    return false;
  }
  return configFrom(d, file, out, error);
}

bool loadParticleConfig(const std::string& file, ParticleConfig& out, std::string* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  // Checked before reading, so the contents of an oversized file are not read. When the size
  // cannot be had, readPlistFile decides.
  if (!ec && size > kMaxParticleListBytes) {
    if (error)
      *error = file + ": longer than the " + std::to_string(kMaxParticleListBytes) + " bytes of a particle list";
    return false;
  }
  PlistDict d;
  if (!readPlistFile(file, d, error)) return false;
  return configFrom(d, file, out, error);
}

}  // namespace pobbly
