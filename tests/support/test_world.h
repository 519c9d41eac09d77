// A fresh engine world for unit tests: a director with in-memory settings, recording audio,
// a registry host bridge, a fixed clock, the standard generator and the HTTP client's double
// with a rank server address of its own.
#pragma once

#include <memory>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/recording_http_client.h"
#include "engine/services/settings_store.h"
#include "game/scene_kit/game_services.h"

namespace pobbly::test {

struct TestWorld {
  std::unique_ptr<Director> director;
  MemorySettingsStore* settings = nullptr;
  RecordingAudio* audio = nullptr;
  RegistryHostBridge* host = nullptr;
  FixedClock* clock = nullptr;
  RecordingLog* log = nullptr;
  RecordingHttpClient* http = nullptr;
  static constexpr const char* kRankServer = "http://rank.test";

  explicit TestWorld(std::string assetsRoot = POBBLY_DEFAULT_ASSETS) {
    Services s;
    auto st = std::make_unique<MemorySettingsStore>();
    settings = st.get();
    s.settings = std::move(st);
    auto au = std::make_unique<RecordingAudio>();
    audio = au.get();
    s.audio = std::move(au);
    auto h = std::make_unique<RegistryHostBridge>();
    host = h.get();
    s.host = std::move(h);
    auto c = std::make_unique<FixedClock>(1700000000);
    clock = c.get();
    s.clock = std::move(c);
    s.random = std::make_unique<StdRandom>();
    auto l = std::make_unique<RecordingLog>();
    log = l.get();
    s.log = std::move(l);
    auto h2 = std::make_unique<RecordingHttpClient>();
    http = h2.get();
    s.http = std::move(h2);
    s.app = std::make_unique<GameServices>(kRankServer);
    director = std::make_unique<Director>(std::move(s), std::move(assetsRoot));
  }

  Director& d() { return *director; }

  // Runs n frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) director->step();
  }

  // A running scene holding one layer, for tests that need active nodes.
  std::shared_ptr<Layer> runLayer() {
    auto scene = Scene::create(*director);
    auto layer = Layer::create(*director);
    scene->addChild(layer);
    director->runWithScene(scene);
    return layer;
  }
};

}  // namespace pobbly::test
