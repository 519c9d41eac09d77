// The particle property lists read so far, each parsed once and kept for the director's life,
// as textures are: every burst of a list after the first reads no file.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace pobbly {

struct ParticleConfig;

class ParticleConfigCache {
 public:
  ParticleConfigCache();
  ~ParticleConfigCache();
  ParticleConfigCache(const ParticleConfigCache&) = delete;
  ParticleConfigCache& operator=(const ParticleConfigCache&) = delete;

  // The description in file (a path on disk), parsed on first request; nullptr, with the
  // reason in error, when it cannot be read. A miss is not remembered, so a list that appears
  // or is mended later is read then.
  std::shared_ptr<const ParticleConfig> get(const std::string& file, std::string* error = nullptr);
  size_t size() const { return configs_.size(); }
  void clear() { configs_.clear(); }

 private:
  std::map<std::string, std::shared_ptr<const ParticleConfig>, std::less<>> configs_;
};

}  // namespace pobbly
