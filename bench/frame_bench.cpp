// The cost of one frame of the game scene with a full board: the fixed step alone (input,
// timers, actions), and the step while a group is selected and wobbling.
#include <benchmark/benchmark.h>

#include "engine/backend/headless/software_renderer.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;

// A full board in which no two neighbours match, so taps select single tiles.
void fillBoard(SceneDriver& g) {
  NewGameView& v = *g.game();
  for (int c = 0; c < game::kColumns; ++c)
    for (int r = 0; r < game::kRows; ++r) {
      v.clearCell(c, r);
      v.putTile(c, r, (c + 2 * r) % 5, game::cellPosition(c, r));
    }
}

void BM_GameFrameFullBoard(benchmark::State& state) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  fillBoard(g);
  g.frames(120);
  for (auto _ : state) g.director().step();
}
BENCHMARK(BM_GameFrameFullBoard);

void BM_GameFrameFullBoardWithWobblingGroup(benchmark::State& state) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  NewGameView& v = *g.game();
  for (int c = 0; c < game::kColumns; ++c)
    for (int r = 0; r < game::kRows; ++r) {
      v.clearCell(c, r);
      v.putTile(c, r, 0, game::cellPosition(c, r));  // one group of 72
    }
  g.fingerDown(SceneDriver::cell(3, 3));
  for (auto _ : state) g.director().step();
}
BENCHMARK(BM_GameFrameFullBoardWithWobblingGroup);

// A step and a picture of it, drawn by SDL's software renderer into a 480 x 854 surface (what a
// headless screenshot costs; a window draws through the GPU).
void BM_GameFrameStepAndSoftwareDraw(benchmark::State& state) {
  SceneDriver g;
  g.startPlaying();
  g.holdRows();
  fillBoard(g);
  SoftwareRenderTarget target;
  for (auto _ : state) {
    g.director().step();
    g.director().draw(target.renderer());
  }
}
BENCHMARK(BM_GameFrameStepAndSoftwareDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pobbly

BENCHMARK_MAIN();
