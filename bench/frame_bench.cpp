// The cost of one frame of the game scene with a full board: the fixed step alone (input,
// timers, actions), the step while a group is selected and wobbling, and the step that pops a
// group of all 72 tiles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "bench/busiest_frame.h"
#include "engine/backend/headless/software_renderer.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using bench::playingGame;
using bench::preparePopOf72;
using test::SceneDriver;

// A full board in which no two neighbours match, so taps select single tiles.
void fillBoard(SceneDriver& g) {
  game::Codes board;
  for (int c = 0; c < game::kColumns; ++c)
    for (int r = 0; r < game::kRows; ++r) board[game::cellIndex(c, r)] = (c + 2 * r) % 5;
  g.game()->loadBoard(board);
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
  game::Codes board;
  board.fill(0);  // one group of 72
  g.game()->loadBoard(board);
  g.fingerDown(SceneDriver::cell(3, 3));
  for (auto _ : state) g.director().step();
}
BENCHMARK(BM_GameFrameFullBoardWithWobblingGroup);

// The first pop of a fresh world: nothing of the pop has been met before.
void BM_PopOf72StepCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto g = playingGame();
    preparePopOf72(*g);
    state.ResumeTiming();
    g->director().step();
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PopOf72StepCold)->Unit(benchmark::kMicrosecond)->Iterations(20);

// A later pop in the same world, once the last one's bursts, banners and super mode are over.
void BM_PopOf72StepWarm(benchmark::State& state) {
  auto g = playingGame();
  preparePopOf72(*g);
  g->frames(1);
  for (auto _ : state) {
    state.PauseTiming();
    g->advance(12);
    preparePopOf72(*g);
    state.ResumeTiming();
    g->director().step();
  }
}
BENCHMARK(BM_PopOf72StepWarm)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The slowest of the steps that follow a first pop in a fresh world (the bursts' first
// emissions, the numbers flying, super mode and the tickers), in this thread's processor time,
// which a busy machine's preemption does not inflate.
void BM_SlowestStepAfterPopOf72(benchmark::State& state) {
  auto cpuSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = playingGame();
    preparePopOf72(*g);
    g->director().step();
    for (int f = 0; f < 60; ++f) {
      double c0 = cpuSeconds();
      g->director().step();
      slowest = std::max(slowest, cpuSeconds() - c0);
    }
    g.reset();
    state.ResumeTiming();
  }
  state.counters["slowest_step_cpu_us"] = slowest * 1e6;
}
BENCHMARK(BM_SlowestStepAfterPopOf72)->Iterations(20);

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
