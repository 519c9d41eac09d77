// Reading a particle description from any bytes: it never crashes or hangs, and an accepted
// description stays within the counts and rates a particle system can hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/render/particle_config.h"

using namespace pobbly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ParticleConfig c;
  std::string error;
  if (!parseParticleConfig(text, "fuzz.plist", c, &error)) {
    if (error.rfind("fuzz.plist: ", 0) != 0) std::abort();
    return 0;
  }
  if (c.maxParticles < 1 || c.maxParticles > kMaxParticles) std::abort();
  if (!(c.emissionRate >= 0 && c.emissionRate <= kMaxEmissionRate)) std::abort();
  const float values[] = {c.duration, c.life, c.lifeVar, c.speed, c.startSize, c.endSize, c.maxRadius, c.gravity.x};
  for (float v : values)
    if (!std::isfinite(v)) std::abort();
  return 0;
}
