#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/draw_context.h"
#include "engine/render/particle_config_cache.h"
#include "engine/render/texture.h"
#include "engine/services/log.h"

namespace pobbly {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kGlOne = 1;
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr const char* kDotKey = "particle:dot";
constexpr int kDotSize = 32;

// FNV-1a: a seed from the list's path that is the same on every platform and run.
uint32_t seedFor(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  // Zero is a fixed point of the xorshift in random11, which would then return -1 for ever, so it
  // becomes 1.
  return h ? h : 1;
}

// Keeps the trailing slash so a file name can be appended directly: "fx/star.plist" gives "fx/",
// and "star.plist" gives an empty string.
std::string folderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A white dot that fades out towards its rim, for lists whose picture is missing.
Image softDot() {
  Image img;
  img.width = img.height = kDotSize;
  img.rgba.resize(kDotSize * kDotSize * 4);
  float c = (kDotSize - 1) / 2.0f;
  for (int y = 0; y < kDotSize; ++y)
    for (int x = 0; x < kDotSize; ++x) {
      float r = std::hypot(x - c, y - c) / (kDotSize / 2.0f);
      float a = std::clamp(1 - r, 0.0f, 1.0f);
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kDotSize + x) * 4];
      p[0] = p[1] = p[2] = 255;
      // Squaring softens the falloff: halfway out, a is 0.5 and alpha is 64 rather than 128. The
      // image's corners lie beyond the rim and were clamped to 0.
      p[3] = static_cast<uint8_t>(std::lround(255 * a * a));
    }
  return img;
}

// The clamp matters because update adds colour rates without limiting them, so rounding can carry
// a channel slightly outside 0..1.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

}  // namespace

ParticleSystem::ParticleSystem(Director& director, ParticleConfig config, std::string plistPath)
    : Node(director), config_(std::move(config)), plistPath_(std::move(plistPath)), rng_(seedFor(plistPath_)) {
  additive_ = config_.blendDestination == kGlOne;
  setPosition(config_.sourcePosition);
}

ParticleSystem::~ParticleSystem() = default;

size_t ParticleSystem::expectedPeak() const {
  const ParticleConfig& c = config_;
  size_t max = static_cast<size_t>(c.maxParticles);
  if (c.duration < 0 || c.emissionRate <= 0) return max;
  // A burst emits for whole frames at its rate; its particles cannot outnumber what it emits.
  double emitted = std::ceil(double(c.emissionRate) * periodFramesFor(c.duration) * double(kStep)) + 1;
  return std::min(max, static_cast<size_t>(emitted));
}

namespace {
// The list's description, parsed once for the director's life; nullptr when it cannot be read.
std::shared_ptr<const ParticleConfig> configOf(Director& director, const std::string& plistPath, std::string& error) {
  return director.particleConfigs().get(director.assetPath(plistPath), &error);
}
}  // namespace

bool ParticleSystem::preload(Director& director, const std::string& plistPath) {
  // Silent: a list that cannot be read is said when a system is made from it.
  std::string error;
  std::shared_ptr<const ParticleConfig> config = configOf(director, plistPath, error);
  if (!config) return false;
  textureFor(director, *config, plistPath);
  return true;
}

std::shared_ptr<Texture> ParticleSystem::textureFor(Director& director, const ParticleConfig& config,
                                                    const std::string& plistPath) {
  TextureCache& textures = director.textures();
  std::shared_ptr<Texture> texture;
  if (!config.textureFileName.empty()) {
    texture = textures.get(folderOf(plistPath) + config.textureFileName);
    if (!texture) texture = textures.get(config.textureFileName);
  }
  if (!texture) texture = textures.find(kDotKey);
  if (!texture) texture = textures.fromImage(kDotKey, softDot());
  return texture;
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(Director& director, const std::string& plistPath) {
  // Later bursts of a list copy what was kept.
  std::string error;
  std::shared_ptr<const ParticleConfig> config = configOf(director, plistPath, error);
  if (!config) {
    director.log().write("particle system: " + error);
    return nullptr;
  }
  auto system = makeNode<ParticleSystem>(director, *config, plistPath);
  system->texture_ = textureFor(director, *config, plistPath);
  return system;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  // Scheduled here rather than at creation, so a system removed with cleanup and added again
  // runs again; scheduling an existing key changes nothing.
  schedule("update", 0, [this] { update(); });
}

float ParticleSystem::random11() {
  // xorshift32
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 to just under 2, so a state of
  // 0x80000000 yields 0.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

// Start and end values become rates per second over the particle's own lifetime, which update
// multiplies by kStep. A channel going from 1 to 0 over 2 s gets -0.5.
void ParticleSystem::addParticle() {
  const ParticleConfig& c = config_;
  Particle p;
  p.timeToLive = std::max(0.0f, c.life + c.lifeVar * random11());
  p.pos = {c.positionVar.x * random11(), c.positionVar.y * random11()};

  float start[4], end[4];
  for (int i = 0; i < 4; ++i) start[i] = std::clamp(c.startColor[i] + c.startColorVar[i] * random11(), 0.0f, 1.0f);
  for (int i = 0; i < 4; ++i) end[i] = std::clamp(c.endColor[i] + c.endColorVar[i] * random11(), 0.0f, 1.0f);
  // A zero lifetime would divide by zero below, so one step stands in; such a particle is removed
  // in the same update that emits it.
  const float ttl = p.timeToLive > 0 ? p.timeToLive : kStep;
  for (int i = 0; i < 4; ++i) {
    p.color[i] = start[i];
    p.deltaColor[i] = (end[i] - start[i]) / ttl;
  }

  p.size = std::max(0.0f, c.startSize + c.startSizeVar * random11());
  // A negative end size means the particle keeps its start size: deltaSize stays 0 and no random
  // number is drawn.
  if (c.endSize >= 0) {
    float endSize = std::max(0.0f, c.endSize + c.endSizeVar * random11());
    p.deltaSize = (endSize - p.size) / ttl;
  }
  float startSpin = c.startSpin + c.startSpinVar * random11();
  float endSpin = c.endSpin + c.endSpinVar * random11();
  p.rotation = startSpin;
  p.deltaRotation = (endSpin - startSpin) / ttl;

  float a = (c.angle + c.angleVar * random11()) * kDegToRad;
  if (c.mode == ParticleConfig::Mode::Gravity) {
    float v = c.speed + c.speedVar * random11();
    p.dir = {std::cos(a) * v, std::sin(a) * v};
    p.radialAccel = c.radialAccel + c.radialAccelVar * random11();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * random11();
  } else {
    float startRadius = c.maxRadius + c.maxRadiusVar * random11();
    float endRadius = c.minRadius + c.minRadiusVar * random11();
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) / ttl;
    p.angle = a;
    // Converted once here, so the field holds radians per second and update can add it to angle
    // directly.
    p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVar * random11()) * kDegToRad;
    // Replaces the position drawn from positionVar. Angle 0 with radius 10 starts at (-10, 0), and
    // update uses the same formula.
    p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
  }
  particles_.push_back(p);
}

void ParticleSystem::update() {
  const ParticleConfig& c = config_;
  const size_t max = static_cast<size_t>(c.maxParticles);
  if (active_) {
    // Room for the particles a burst will have at most, taken at its first step rather than
    // at creation, where a pop makes dozens of systems at once.
    if (particles_.capacity() == 0) particles_.reserve(expectedPeak());
    if (c.emissionRate > 0) {
      float rate = 1.0f / c.emissionRate;
      if (particles_.size() < max) emitCounter_ += kStep;
      while (particles_.size() < max && emitCounter_ > rate) {
        addParticle();
        emitCounter_ -= rate;
      }
    }
    ++elapsedFrames_;
    // Emission time is counted in whole frames, like every duration of the world.
    if (c.duration >= 0 && elapsedFrames_ >= periodFramesFor(c.duration)) active_ = false;
  }

  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.timeToLive -= kStep;
    if (p.timeToLive <= 0) {
      // Order does not matter between particles of one system: fill the gap with the last.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    if (c.mode == ParticleConfig::Mode::Gravity) {
      Vec2 radial;
      float len = std::hypot(p.pos.x, p.pos.y);
      if (len > 0) radial = {p.pos.x / len, p.pos.y / len};
      Vec2 tangential{-radial.y, radial.x};
      Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
      p.dir = p.dir + accel * kStep;
      p.pos = p.pos + p.dir * kStep;
    } else {
      p.angle += p.degreesPerSecond * kStep;
      p.radius += p.deltaRadius * kStep;
      p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
    }
    for (int k = 0; k < 4; ++k) p.color[k] += p.deltaColor[k] * kStep;
    p.size = std::max(0.0f, p.size + p.deltaSize * kStep);
    p.rotation += p.deltaRotation * kStep;
    ++i;
  }

  if (isFinished() && !finishedNotified_) {
    finishedNotified_ = true;
    // The callback may remove this system (and whatever holds it): keep it alive until done.
    auto keep = shared_from_this();
    auto fn = onFinished_;
    if (fn) fn();
  }
}

void ParticleSystem::draw(DrawContext& dc) {
  if (particles_.empty()) return;
  uint8_t opacity = displayedOpacity();
  if (opacity == 0) return;
  scratch_.clear();
  scratch_.reserve(particles_.size() * 6);
  for (const Particle& p : particles_) {
    float h = p.size / 2;
    if (h <= 0) continue;
    Color4 col{toByte(p.color[0]), toByte(p.color[1]), toByte(p.color[2]),
               static_cast<uint8_t>(toByte(p.color[3]) * opacity / 255)};
    // Clockwise spin in a y-up frame.
    float rad = -p.rotation * kDegToRad;
    // The half size is folded into cs and sn, so corner takes plain -1 or 1. With size 10 and
    // rotation 90, the top right corner lands at (5, -5).
    float cs = std::cos(rad) * h, sn = std::sin(rad) * h;
    auto corner = [&](float x, float y) { return Vec2{p.pos.x + x * cs - y * sn, p.pos.y + x * sn + y * cs}; };
    Vertex bl{corner(-1, -1), 0, 1, col};
    Vertex br{corner(1, -1), 1, 1, col};
    Vertex tr{corner(1, 1), 1, 0, col};
    Vertex tl{corner(-1, 1), 0, 0, col};
    scratch_.insert(scratch_.end(), {bl, br, tr, bl, tr, tl});
  }
  dc.drawTriangles(texture_.get(), additive_ ? BlendMode::Additive : BlendMode::Alpha, scratch_.data(),
                   scratch_.size());
}

}  // namespace pobbly
