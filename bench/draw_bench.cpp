// Drawing the busiest frame of a game (bench/busiest_frame.h) through the engine: into SDL's
// software renderer on a surface, as a headless picture is drawn, and into a window's
// accelerated renderer, waiting for the GPU to finish. `draw_bench --write-quads DIR` writes
// that frame's textures and quads for raw_sdl_quads, which draws the same quads with plain
// SDL calls; bench/compare_draw.sh runs the two in turn and prints their ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/busiest_frame.h"
#include "engine/backend/headless/software_renderer.h"
#include "engine/backend/sdl/png_writer.h"
#include "engine/backend/sdl/sdl_quad.h"

namespace pobbly {
namespace {

using bench::busiestFrame;

void BM_GameDrawSoftware(benchmark::State& state) {
  auto g = busiestFrame();
  SoftwareRenderTarget target;
  for (auto _ : state) g->director().draw(target.renderer());
}
BENCHMARK(BM_GameDrawSoftware)->Unit(benchmark::kMicrosecond);

// A window with SDL's accelerated renderer, for as long as the benchmark runs.
struct GpuWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  void (*finish)() = nullptr;  // glFinish
  GpuWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("draw_bench", 0, 0, 480, 854, SDL_WINDOW_HIDDEN);
    if (window) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
  }
  ~GpuWindow() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void waitForGpu() {
    SDL_RenderFlush(sdl);
    if (finish) finish();
  }
};

void BM_GameDrawGpu(benchmark::State& state) {
  GpuWindow w;
  if (!w.sdl) {
    state.SkipWithError("no accelerated renderer (is DISPLAY set?)");
    for (auto _ : state) {
    }
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(w.sdl, &info);
  state.SetLabel(info.name);
  auto g = busiestFrame();
  SdlRenderer renderer(w.sdl);
  renderer.setViewport(g->director().designSize(), 480, 854);
  for (auto _ : state) {
    g->director().draw(renderer);
    w.waitForGpu();
  }
}
BENCHMARK(BM_GameDrawGpu)->Unit(benchmark::kMicrosecond);

// Writes what a frame draws as the raw program reads it: each texture as a PNG, then one line
// per operation in output pixels (rows from the top) of a 480 x 854 output:
//   texture ID FILE            clip X Y W H | clip none
//   copy TEX BLEND SX SY SW SH DX DY DW DH ANGLE FLIP R G B A
//   geometry TEX BLEND N, then N lines of X Y U V R G B A
// TEX 0 is no texture (a fill); BLEND 0 is alpha blending, 1 additive. Beside it, calls.txt
// holds the same frame as the renderer was asked for it, in design points (y up), for the raw
// GLES2 program:
//   begin R G B A               clip X Y W H | clip none
//   draw TEX BLEND N, then N lines of X Y U V R G B A
class QuadWriter : public Renderer {
 public:
  QuadWriter(std::string dir) : dir_(std::move(dir)), out_(dir_ + "/quads.txt"), calls_(dir_ + "/calls.txt") {}
  bool ok() const { return bool(out_) && bool(calls_); }

  using Renderer::setViewport;
  void setViewport(const Viewport& v) override {
    design_ = v.design;
    w_ = v.width;
    h_ = v.height;
  }
  TextureHandle createTexture(const Image& image) override {
    TextureHandle id = ++next_;
    std::string file = dir_ + "/texture" + std::to_string(id) + ".png";
    savePngImage(image, file);
    sizes_[id] = {image.width, image.height};
    out_ << "texture " << id << " " << file << "\n";
    return id;
  }
  void destroyTexture(TextureHandle) override {}
  TextureHandle createTargetTexture() override { return 0; }
  void setTarget(TextureHandle) override {}
  void beginFrame(Color4 c) override {
    calls_ << "begin " << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a) << "\n";
  }
  void clear(Color4) override {}
  void setClip(const Rect* clip) override {
    if (!clip) {
      out_ << "clip none\n";
      calls_ << "clip none\n";
      return;
    }
    calls_ << "clip " << clip->origin.x << " " << clip->origin.y << " " << clip->size.width << " " << clip->size.height
           << "\n";
    PixelClip p = clipToPixels(*clip, design_, w_, h_);
    out_ << "clip " << p.x0 << " " << p.top << " " << (p.x1 - p.x0) << " " << (p.bottom - p.top) << "\n";
  }
  void drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* v, size_t count) override {
    calls_ << "draw " << texture << " " << (blend == BlendMode::Additive ? 1 : 0) << " " << count << "\n";
    for (size_t i = 0; i < count; ++i)
      calls_ << v[i].pos.x << " " << v[i].pos.y << " " << v[i].u << " " << v[i].v << " " << int(v[i].color.r) << " "
             << int(v[i].color.g) << " " << int(v[i].color.b) << " " << int(v[i].color.a) << "\n";
    const float sx = w_ / design_.width, sy = h_ / design_.height;
    std::vector<SDL_Vertex> px(count);
    for (size_t i = 0; i < count; ++i)
      px[i] = {{v[i].pos.x * sx, (design_.height - v[i].pos.y) * sy},
               {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
               {v[i].u, v[i].v}};
    auto size = sizes_[texture];
    int b = blend == BlendMode::Additive ? 1 : 0;
    for (size_t q = 0; q + 6 <= count; q += 6) {
      SdlCopy c;
      if (quadAsCopy(&px[q], size.first, size.second, c) &&
          (texture || (std::fabs(c.angle) <= 1e-3 && c.flip == SDL_FLIP_NONE))) {
        out_ << "copy " << texture << " " << b << " " << c.src.x << " " << c.src.y << " " << c.src.w << " " << c.src.h
             << " " << c.dst.x << " " << c.dst.y << " " << c.dst.w << " " << c.dst.h << " " << c.angle << " "
             << int(c.flip) << " " << int(c.color.r) << " " << int(c.color.g) << " " << int(c.color.b) << " "
             << int(c.color.a) << "\n";
        continue;
      }
      out_ << "geometry " << texture << " " << b << " 6\n";
      for (size_t i = q; i < q + 6; ++i)
        out_ << px[i].position.x << " " << px[i].position.y << " " << px[i].tex_coord.x << " " << px[i].tex_coord.y
             << " " << int(px[i].color.r) << " " << int(px[i].color.g) << " " << int(px[i].color.b) << " "
             << int(px[i].color.a) << "\n";
    }
  }
  void endFrame() override {}
  bool readPixels(Image&) override { return false; }

 private:
  std::string dir_;
  std::ofstream out_;
  std::ofstream calls_;
  Size design_{480, 854};
  int w_ = 480, h_ = 854;
  TextureHandle next_ = 0;
  std::map<TextureHandle, std::pair<int, int>> sizes_;
};

int writeQuads(const std::string& dir) {
  std::filesystem::create_directories(dir);
  auto g = busiestFrame();
  QuadWriter writer(dir);
  if (!writer.ok()) {
    std::fprintf(stderr, "draw_bench: cannot write into %s\n", dir.c_str());
    return 1;
  }
  writer.setViewport(g->director().designSize(), 480, 854);
  g->director().draw(writer);
  return 0;
}

}  // namespace
}  // namespace pobbly

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-quads") == 0) return pobbly::writeQuads(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
