// The busiest frame of a game, for the drawing benchmarks: a board of one group of 72 popped
// with super mode starting and both tickers running, stepped to the frame after the pop that
// sends the most vertices to the renderer (72 bursts at their fullest, the flying numbers, the
// praise and the banners).
#pragma once

#include <memory>

#include "engine/render/renderer.h"
#include "game/rules/scoring.h"
#include "tests/support/scene_driver.h"

namespace pobbly::bench {

using test::SceneDriver;

// A board of one group of 72 with the finger down on it and its lift queued, so that the next
// step pops the whole board: 72 flying numbers and bursts, the praise, super mode starting and
// both tickers scheduled.
inline void preparePopOf72(SceneDriver& g) {
  NewGameView& v = *g.game();
  game::Codes board;
  board.fill(1);
  v.loadBoard(board);
  v.setCounts({.superProgress = game::kSuperThreshold - 60});
  g.fingerDown(SceneDriver::cell(3, 3));
  g.director().touchUp(1, SceneDriver::cell(3, 3));
}

// A game in play with the row rises held.
inline std::unique_ptr<SceneDriver> playingGame() {
  auto g = std::make_unique<SceneDriver>();
  g->startPlaying();
  g->holdRows();
  return g;
}

// Counts what a frame hands to the renderer, and draws nothing.
class CountingRenderer : public Renderer {
 public:
  using Renderer::setViewport;
  void setViewport(const Viewport&) override {}
  TextureHandle createTexture(const Image&) override { return ++next_; }
  void destroyTexture(TextureHandle) override {}
  TextureHandle createTargetTexture() override { return ++next_; }
  void setTarget(TextureHandle) override {}
  void beginFrame(Color4) override { vertices = 0; }
  void clear(Color4) override {}
  void setClip(const Rect*) override {}
  void drawTriangles(TextureHandle, BlendMode, const Vertex*, size_t count) override { vertices += count; }
  void endFrame() override {}
  bool readPixels(Image&) override { return false; }
  size_t vertices = 0;

 private:
  TextureHandle next_ = 0;
};

// The frames after the pop that the search looks through (the bursts live 0.6 s).
inline constexpr int kFramesSearched = 60;

// A game stepped to its busiest frame. Every run of a world is the same, so the frame found
// in one world is the busiest in the next.
inline std::unique_ptr<SceneDriver> busiestFrame() {
  static int busiest = -1;
  if (busiest < 0) {
    auto probe = playingGame();
    preparePopOf72(*probe);
    CountingRenderer counter;
    size_t most = 0;
    for (int f = 1; f <= kFramesSearched; ++f) {
      probe->frames(1);
      probe->director().draw(counter);
      if (counter.vertices > most) {
        most = counter.vertices;
        busiest = f;
      }
    }
  }
  auto g = playingGame();
  preparePopOf72(*g);
  g->frames(busiest);
  return g;
}

}  // namespace pobbly::bench
