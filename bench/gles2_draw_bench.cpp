// Drawing the busiest frame of a game (bench/busiest_frame.h) through the engine's GLES2
// renderer into an offscreen EGL output (Mesa's llvmpipe here), waiting for the GPU to finish
// each frame; processor time counts every thread, so llvmpipe's work counts. raw_gles2_quads
// draws the same triangles with plain GLES2 calls; bench/compare_draw.sh runs the two in turn
// and prints their ratio.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/busiest_frame.h"
#include "engine/backend/gles2/egl_offscreen.h"

namespace pobbly {
namespace {

using bench::busiestFrame;

void BM_GameDrawGles2(benchmark::State& state) {
  std::string why;
  auto target = EglOffscreenTarget::create(480, 854, &why, false);
  if (!target) {
    state.SkipWithError(("no GLES2 context: " + why).c_str());
    for (auto _ : state) {
    }
    return;
  }
  state.SetLabel(target->description());
  auto g = busiestFrame();
  target->renderer().setViewport(g->director().designSize(), 480, 854);
  // The first frame uploads the pictures it shows; every later one finds them.
  g->director().draw(target->renderer());
  glFinish();
  for (auto _ : state) {
    g->director().draw(target->renderer());
    glFinish();
  }
}
BENCHMARK(BM_GameDrawGles2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace pobbly

BENCHMARK_MAIN();
