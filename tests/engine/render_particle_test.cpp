// Particle systems from property lists: what is read, how long they run, that they finish
// once, and that they repeat exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/core/action.h"
#include "engine/render/draw_context.h"
#include "engine/render/particle_config_cache.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "tests/engine/render_test_support.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

using test::RecordingRenderer;
using test::TempDir;
using test::TestWorld;
using test::writeSolid;

// A property list in the particle editors' layout, with the given keys overriding a small
// gravity-mode burst.
void writePlist(const TempDir& dir, const std::string& rel,
                std::vector<std::pair<std::string, std::string>> overrides = {}) {
  // Keys already carry their value's XML element, so an override must bring its own tag too. The
  // tests below count on these numbers: 20 particles over a 0.4 s lifespan make an emission rate
  // of 50 a second, and 0.4 s plus the 0.1 s variance makes a longest life of 0.5 s.
  std::vector<std::pair<std::string, std::string>> keys = {
      {"emitterType", "<real>0</real>"},
      {"duration", "<real>0.5</real>"},
      {"maxParticles", "<real>20</real>"},
      {"particleLifespan", "<real>0.4</real>"},
      {"particleLifespanVariance", "<real>0.1</real>"},
      {"angle", "<real>90</real>"},
      {"angleVariance", "<real>30</real>"},
      {"speed", "<real>120</real>"},
      {"speedVariance", "<real>20</real>"},
      {"gravityx", "<real>0</real>"},
      {"gravityy", "<real>-300</real>"},
      {"startColorRed", "<real>1</real>"},
      {"startColorGreen", "<real>0.5</real>"},
      {"startColorBlue", "<real>0.25</real>"},
      {"startColorAlpha", "<real>1</real>"},
      {"finishColorAlpha", "<real>0</real>"},
      {"startParticleSize", "<real>16</real>"},
      {"finishParticleSize", "<real>4</real>"},
      {"blendFuncSource", "<integer>770</integer>"},
      {"blendFuncDestination", "<integer>1</integer>"},
      {"textureFileName", "<string>spark.png</string>"},
  };
  // An override replaces the default in place, and a key without a default is appended. A later
  // override of that same key then finds the appended entry, so the list never holds a key twice.
  for (auto& [k, v] : overrides) {
    bool found = false;
    for (auto& kv : keys)
      if (kv.first == k) kv.second = v, found = true;
    if (!found) keys.emplace_back(k, v);
  }
  // The stream would not open in a folder that does not exist, and lists such as "plist/red.plist"
  // name one that a fresh TempDir lacks.
  std::filesystem::create_directories(std::filesystem::path(dir.file(rel)).parent_path());
  std::ofstream out(dir.file(rel));
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  // Values go out as they are, with no escaping, which lets a test write things like nan or inf
  // inside a <real>.
  for (auto& [k, v] : keys) out << "  <key>" << k << "</key>\n  " << v << "\n";
  out << "</dict>\n</plist>\n";
}

TEST(ParticleSystem, PropertyListIsReadAndItsTextureFoundBesideIt) {
  TempDir dir;
  // Declared after dir and so destroyed before it: the assets folder outlives the world that reads
  // from it.
  TestWorld w(dir.str());
  // sourcePositionx has no default above and is appended. sourcePositiony stays absent, which is
  // why the position is expected to be (12, 0).
  writePlist(dir, "plist/red.plist", {{"sourcePositionx", "<real>12</real>"}});
  writeSolid(dir, "plist/spark.png", 8, 8);
  auto ps = ParticleSystem::create(w.d(), "plist/red.plist");
  ASSERT_NE(ps, nullptr);
  const ParticleConfig& c = ps->config();
  EXPECT_EQ(c.mode, ParticleConfig::Mode::Gravity);
  EXPECT_EQ(c.maxParticles, 20);
  EXPECT_FLOAT_EQ(c.duration, 0.5f);
  EXPECT_FLOAT_EQ(c.life, 0.4f);
  // The longest life is lifespan plus variance, 0.4 + 0.1. The finishing test builds its last
  // frame on the same sum.
  EXPECT_FLOAT_EQ(c.maxLife(), 0.5f);
  EXPECT_FLOAT_EQ(c.emissionRate, 50) << "maxParticles / lifespan";
  EXPECT_EQ(c.gravity, Vec2(0, -300));
  EXPECT_FLOAT_EQ(c.startColor[1], 0.5f);
  EXPECT_FLOAT_EQ(c.endColor[3], 0);
  EXPECT_FLOAT_EQ(c.endSize, 4);
  EXPECT_TRUE(ps->isBlendAdditive()) << "source alpha onto one";
  ps->setBlendAdditive(false);
  EXPECT_FALSE(ps->isBlendAdditive());
  ASSERT_NE(ps->texture(), nullptr);
  EXPECT_EQ(ps->texture()->path(), "plist/spark.png");
  EXPECT_EQ(ps->position(), Vec2(12, 0));
  EXPECT_STREQ(ps->className(), "ParticleSystem");
  EXPECT_EQ(ps->shows(), "plist/red.plist");

  // Next the assets root, and a stand-in dot when the picture is nowhere.
  writePlist(dir, "plist/a.plist", {{"textureFileName", "<string>UI/dot.png</string>"}});
  // There is no plist/UI/dot.png, so the look beside the list misses and the name is then taken
  // from the assets root.
  writeSolid(dir, "UI/dot.png", 4, 4);
  EXPECT_EQ(ParticleSystem::create(w.d(), "plist/a.plist")->texture()->path(), "UI/dot.png");
  writePlist(dir, "plist/b.plist", {{"textureFileName", "<string>nowhere.png</string>"}});
  auto stand = ParticleSystem::create(w.d(), "plist/b.plist");
  ASSERT_NE(stand->texture(), nullptr);
  EXPECT_GT(stand->texture()->width(), 0);
}

TEST(ParticleSystem, UnreadableListsGiveNothing) {
  TempDir dir;
  TestWorld w(dir.str());
  // The unnamed stream closes at the end of the statement, so the cut-off text is on disk before a
  // system is created from it.
  std::ofstream(dir.file("broken.plist")) << "<plist><dict><key>maxParticles";
  // This list is well formed, but with room for no particles it is refused just like a missing or
  // a broken one.
  writePlist(dir, "empty.plist", {{"maxParticles", "<real>0</real>"}});
  for (const char* path : {"missing.plist", "broken.plist", "empty.plist"})
    EXPECT_EQ(ParticleSystem::create(w.d(), path), nullptr) << path;
  EXPECT_FALSE(w.log->lines.empty()) << "the reason goes to the log";
}

// Every number of a list has a bound: a count or a value past it is refused with the key and
// the value (never a vast reservation or an overflowing cast), and a rate is only clamped.
TEST(ParticleSystem, CountsAndValuesPastTheirBoundsAreRefusedWithTheReason) {
  TempDir dir;
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string says;  // empty: the list is read
  };
  // The count is tried on both sides of its bound: 10000 is read, 10001 is not. The last case is
  // the clamped one: 20 particles over 1e-30 s would be 2e31 a second, yet the list is read and
  // the rate held to kMaxEmissionRate.
  const Case cases[] = {
      {{{"maxParticles", "<integer>2000000000</integer>"}}, "maxParticles is 2000000000, more than the 10000"},
      {{{"maxParticles", "<real>10001</real>"}}, "maxParticles is 10001, more than the 10000"},
      {{{"maxParticles", "<real>10000</real>"}}, ""},
      {{{"maxParticles", "<real>-1e300</real>"}}, "maxParticles is -1e+300, beyond what an emitter takes"},
      {{{"maxParticles", "<real>nan</real>"}}, "maxParticles is nan"},
      {{{"duration", "<real>1e300</real>"}}, "duration is 1e+300"},
      {{{"speed", "<real>inf</real>"}}, "speed is inf"},
      {{{"particleLifespan", "<real>1e-30</real>"}}, ""},
  };
  for (const Case& k : cases) {
    // One file is rewritten for each case. That works because loadParticleConfig is called
    // directly; ParticleSystem::create would keep serving the first list it had read from this
    // path.
    writePlist(dir, "p.plist", k.keys);
    ParticleConfig c;
    std::string error;
    bool read = loadParticleConfig(dir.file("p.plist"), c, &error);
    if (k.says.empty()) {
      EXPECT_TRUE(read) << error;
      EXPECT_LE(c.emissionRate, kMaxEmissionRate);
    } else {
      EXPECT_FALSE(read) << k.says;
      EXPECT_NE(error.find(k.says), std::string::npos) << error;
    }
  }
  // A list of more than a megabyte is not read at all.
  std::ofstream(dir.file("huge.plist")) << std::string(kMaxParticleListBytes + 1, ' ');
  ParticleConfig c;
  std::string error;
  // The file is blank, so parsing it would fail as well. The text of the error is what shows that
  // its length, one byte over the bound of 1024 * 1024, was the reason.
  EXPECT_FALSE(loadParticleConfig(dir.file("huge.plist"), c, &error));
  EXPECT_NE(error.find("longer than the 1048576 bytes"), std::string::npos) << error;
}

// Emission lasts the duration; the last particle is gone by duration + longest life; the
// callback runs once, and may remove the holder of the system.
// A list is parsed on its first burst and kept for the world's life, as textures are: later
// bursts read no file. A list that could not be read is looked for again next time.
TEST(ParticleSystem, EachListIsParsedOnceAndKept) {
  TempDir dir;
  TestWorld w(dir.str());
  writePlist(dir, "plist/red.plist");
  ASSERT_NE(ParticleSystem::create(w.d(), "plist/red.plist"), nullptr);
  std::filesystem::remove(dir.file("plist/red.plist"));
  auto second = ParticleSystem::create(w.d(), "plist/red.plist");
  ASSERT_NE(second, nullptr) << "served from what was kept, not from the file";
  EXPECT_EQ(second->config().maxParticles, 20);
  // Two systems came from the one path, and they share a single entry.
  EXPECT_EQ(w.d().particleConfigs().size(), 1u);

  EXPECT_EQ(ParticleSystem::create(w.d(), "plist/late.plist"), nullptr);
  writePlist(dir, "plist/late.plist", {{"maxParticles", "<real>7</real>"}});
  auto late = ParticleSystem::create(w.d(), "plist/late.plist");
  ASSERT_NE(late, nullptr) << "a miss is not remembered";
  EXPECT_EQ(late->config().maxParticles, 7);
}

TEST(ParticleSystem, FinishesByDurationPlusLongestLifeAndCallsBackOnce) {
  TempDir dir;
  TestWorld w(dir.str());
  writePlist(dir, "plist/red.plist");
  auto layer = w.runLayer();
  auto holder = Node::create(w.d());
  auto ps = ParticleSystem::create(w.d(), "plist/red.plist");
  ASSERT_NE(ps, nullptr);
  int calls = 0;
  // The callback takes the system's own ancestor out of the tree while the system is reporting its
  // end, the hardest moment to do so. It captures by reference and so adds no owner to the holder.
  ps->setOnFinished([&] {
    ++calls;
    holder->removeFromParent(true);
  });
  holder->addChild(ps, 0, 1);
  layer->addChild(holder, 10, 1000);

  // Frames are 1/60 s, so 0.5 s of emission is 30 frames and the last particle is due to die by
  // frame 60. The loop runs on to frame 90 so that a second call of the callback would be counted.
  const int emission = 30;              // 0.5 s
  const int lastDeath = emission + 30;  // + 0.5 s of longest life
  int most = 0, finishedAt = -1;
  for (int frame = 1; frame <= lastDeath + 30; ++frame) {
    w.frames(1);
    most = std::max(most, ps->particleCount());
    if (frame == emission - 1) {
      EXPECT_TRUE(ps->isActive()) << "still emitting";
    }
    if (frame == emission) {
      EXPECT_FALSE(ps->isActive()) << "emission ends with the duration";
    }
    // Only the first finished frame is kept; ps is still asked after the holder has left the tree.
    if (finishedAt < 0 && ps->isFinished()) finishedAt = frame;
  }
  // At 50 a second and about 0.4 s of life some 20 particles are alive at once. More than 10
  // leaves room for the variance in their lives.
  EXPECT_GT(most, 10) << "it emitted a burst";
  EXPECT_LE(most, 20) << "never more than maxParticles";
  ASSERT_GT(finishedAt, 0);
  EXPECT_GT(finishedAt, emission) << "the last particles live on after emission";
  EXPECT_LE(finishedAt, lastDeath + 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(layer->getChildByTag(1000), nullptr) << "the callback removed the holder";

  // A system that emits for ever never finishes.
  writePlist(dir, "plist/forever.plist", {{"duration", "<real>-1</real>"}});
  auto forever = ParticleSystem::create(w.d(), "plist/forever.plist");
  layer->addChild(forever);
  // 240 frames are 4 s, eight times the usual duration; a duration of -1 sets no end to the
  // emission.
  w.frames(240);
  EXPECT_FALSE(forever->isFinished());
  EXPECT_GT(forever->particleCount(), 0);
}

TEST(ParticleSystem, GravityPullsAndRadiusModeCirclesInward) {
  TempDir dir;
  TestWorld w(dir.str());
  auto layer = w.runLayer();
  // Straight up at 120 points/s against gravity of -300: the top of the flight is about 24 up.
  writePlist(dir, "up.plist",
             {{"angleVariance", "<real>0</real>"},
              {"speedVariance", "<real>0</real>"},
              {"particleLifespan", "<real>1</real>"},
              {"particleLifespanVariance", "<real>0</real>"},
              {"maxParticles", "<real>1</real>"},
              {"emissionRate", "<real>100</real>"},
              {"duration", "<real>0.01</real>"}});
  // One particle with no variance makes the flight predictable. At the 100 a second asked for it
  // is due after 0.01 s, within the first frame, and maxParticles keeps a second one out.
  auto up = ParticleSystem::create(w.d(), "up.plist");
  layer->addChild(up);
  float top = 0;
  // The top comes after 120 / 300 = 0.4 s, at frame 24. Fifty frames go well past it and still end
  // before the particle's life of 1 s, or 60 frames, so index 0 is the same particle throughout.
  for (int i = 0; i < 50; ++i) {
    w.frames(1);
    ASSERT_EQ(up->particleCount(), 1);
    top = std::max(top, up->particles()[0].pos.y);
    EXPECT_NEAR(up->particles()[0].pos.x, 0, 1e-3);
  }
  // Speed squared over twice the gravity gives 24. The margin of 1.5 takes up the motion being
  // stepped and sampled in whole frames.
  EXPECT_NEAR(top, 120.0f * 120.0f / (2 * 300), 1.5f);
  EXPECT_LT(up->particles()[0].pos.y, top) << "it comes down again";

  // Particles go from maxRadius to minRadius over their life: 100 points in 0.4 s, so about 25
  // points closer in the six frames between the two samples.
  writePlist(dir, "ring.plist",
             {{"emitterType", "<real>1</real>"},
              {"maxRadius", "<real>100</real>"},
              {"minRadius", "<real>0</real>"},
              {"rotatePerSecond", "<real>180</real>"},
              {"particleLifespanVariance", "<real>0</real>"}});
  auto ring = ParticleSystem::create(w.d(), "ring.plist");
  EXPECT_EQ(ring->config().mode, ParticleConfig::Mode::Radius);
  layer->addChild(ring);
  w.frames(3);
  ASSERT_GT(ring->particleCount(), 0);
  // A copy, not a reference, so the frames that follow leave it alone. Nine frames in all are 0.15
  // s, less than the 0.4 s of life, so index 0 is not yet another particle.
  const auto first = ring->particles()[0];
  w.frames(6);
  const auto later = ring->particles()[0];
  float r0 = std::hypot(first.pos.x, first.pos.y), r1 = std::hypot(later.pos.x, later.pos.y);
  EXPECT_LE(r0, 100);
  EXPECT_LT(r1, r0) << "closing in on the centre";
  // Six frames at 180 degrees a second are 18 degrees, and the angle is kept in radians: about
  // 0.314.
  EXPECT_NEAR(later.angle - first.angle, 6 * std::numbers::pi_v<float> / 60, 1e-3) << "180 degrees a second";
}

TEST(ParticleSystem, SameListSameBurstAndEachParticleIsOneQuad) {
  TempDir dir;
  TestWorld w(dir.str());
  writePlist(dir, "plist/red.plist");
  auto layer = w.runLayer();
  // Neither system is given a seed, and both join the layer before the first frame, so they are
  // stepped the same number of times and can be compared particle by particle.
  auto a = ParticleSystem::create(w.d(), "plist/red.plist");
  auto b = ParticleSystem::create(w.d(), "plist/red.plist");
  layer->addChild(a);
  layer->addChild(b);
  w.frames(20);
  ASSERT_EQ(a->particleCount(), b->particleCount());
  ASSERT_GT(a->particleCount(), 0);
  for (int i = 0; i < a->particleCount(); ++i) {
    EXPECT_EQ(a->particles()[i].pos, b->particles()[i].pos) << i;
    EXPECT_EQ(a->particles()[i].size, b->particles()[i].size) << i;
  }
  // Another seed, another burst.
  auto c = ParticleSystem::create(w.d(), "plist/red.plist");
  c->setSeed(12345);
  layer->addChild(c);
  w.frames(20);
  EXPECT_NE(c->particles()[0].pos, b->particles()[0].pos);

  RecordingRenderer rec;
  {
    // The context holds quads back to batch them and sends the last batch when it is destroyed.
    // The inner block ends its life before the recorded draws are read.
    DrawContext dc(rec);
    a->visit(dc);
  }
  ASSERT_EQ(rec.draws.size(), 1u);
  // A quad is two triangles, six vertices, and all particles share one texture and blend, so they
  // fit in one call.
  EXPECT_EQ(rec.draws[0].vertices.size(), 6u * a->particleCount());
  EXPECT_EQ(rec.draws[0].blend, BlendMode::Additive);
}

}  // namespace
}  // namespace pobbly
