/*
 * Loads particle lists on first request and hands later callers the same shared, read-only
 * settings.
 */
#include "engine/render/particle_config_cache.h"

#include "engine/render/particle_config.h"

namespace pobbly {

ParticleConfigCache::ParticleConfigCache() = default;
ParticleConfigCache::~ParticleConfigCache() = default;

std::shared_ptr<const ParticleConfig> ParticleConfigCache::get(const std::string& file, std::string* error) {
  if (auto it = configs_.find(file); it != configs_.end()) return it->second;
  auto config = std::make_shared<ParticleConfig>();
  // A failed load is not stored, so the next call tries the file again.
  if (!loadParticleConfig(file, *config, error)) return nullptr;
  configs_.emplace(file, config);
  return config;
}

}  // namespace pobbly
