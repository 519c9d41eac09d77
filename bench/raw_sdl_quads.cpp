// The yardstick for the engine's drawing: plain SDL, none of the engine, drawing the quads that
// `draw_bench --write-quads DIR` wrote of the game's busiest frame, the way a hand-written SDL
// program would: SDL_RenderCopyF / SDL_RenderCopyExF for rectangles, SDL_RenderFillRectF for
// fills, SDL_RenderGeometry for the rest. It draws into SDL's software renderer on a surface and
// into a window's accelerated renderer (waiting for the GPU), like draw_bench.
//   raw_sdl_quads --quads DIR [benchmark flags]
//   raw_sdl_quads --first-frame   opens a window, shows one cleared frame and exits
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Loads a recorded frame once and replays it on every benchmark iteration, so that text parsing
// and texture loading stay outside the timed loops. main puts the folder in gQuadsDir, loadFrame
// has readFrame turn its quads.txt into a Frame, and a Drawer loads the textures for one renderer
// and makes the SDL calls. The kind of an Op decides which of its other fields are read. The ops
// must be replayed in file order: a clip holds until the next one, and blending depends on what is
// already drawn.
struct Op {
  enum Kind { Copy, Fill, Geometry, Clip, NoClip } kind;
  int texture = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  SDL_Rect src{};
  SDL_FRect dst{};
  double angle = 0;
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  SDL_Color color{};
  SDL_Rect clip{};
  std::vector<SDL_Vertex> vertices;
};

struct Frame {
  // Keyed by the IDs in quads.txt, which start at 1 because 0 stands for no texture.
  std::map<int, std::string> textureFiles;
  std::vector<Op> ops;
};

// Set by main before the benchmarks run, since they are handed only a State; empty when no --quads
// was given.
std::string gQuadsDir;

// Returns false when quads.txt can't be opened or a line starts with an unknown word; the ops read
// up to then stay in the frame.
bool readFrame(const std::string& dir, Frame& frame) {
  std::ifstream in(dir + "/quads.txt");
  if (!in) return false;
  std::string word;
  while (in >> word) {
    Op op{};
    int blend = 0;
    if (word == "texture") {
      int id;
      std::string file;
      in >> id >> file;
      frame.textureFiles[id] = file;
      // A texture line only registers a file, so it skips the push at the end of the loop.
      continue;
    }
    if (word == "clip") {
      // Read as text because it is either "none" or the x of the rectangle: "clip 10 20 100 50"
      // gives x 10, y 20, w 100, h 50.
      std::string first;
      in >> first;
      if (first == "none") {
        op.kind = Op::NoClip;
      } else {
        op.kind = Op::Clip;
        op.clip.x = std::stoi(first);
        in >> op.clip.y >> op.clip.w >> op.clip.h;
      }
    } else if (word == "copy") {
      // Colours are read as int and then narrowed, since >> into a Uint8 would take a single
      // character: the '2' of "255".
      int flip, r, g, b, a;
      in >> op.texture >> blend >> op.src.x >> op.src.y >> op.src.w >> op.src.h >> op.dst.x >> op.dst.y >> op.dst.w >>
          op.dst.h >> op.angle >> flip >> r >> g >> b >> a;
      // Texture 0 makes the copy a fill, which uses only dst, colour and blend.
      op.kind = op.texture ? Op::Copy : Op::Fill;
      op.flip = SDL_RendererFlip(flip);
      op.color = {Uint8(r), Uint8(g), Uint8(b), Uint8(a)};
    } else if (word == "geometry") {
      int n;
      in >> op.texture >> blend >> n;
      op.kind = Op::Geometry;
      for (int i = 0; i < n; ++i) {
        SDL_Vertex v{};
        int r, g, b, a;
        in >> v.position.x >> v.position.y >> v.tex_coord.x >> v.tex_coord.y >> r >> g >> b >> a;
        v.color = {Uint8(r), Uint8(g), Uint8(b), Uint8(a)};
        op.vertices.push_back(v);
      }
    } else {
      return false;
    }
    op.blend = blend ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    frame.ops.push_back(std::move(op));
  }
  return true;
}

struct Drawer {
  SDL_Renderer* sdl;
  std::map<int, SDL_Texture*> textures;

  Drawer(SDL_Renderer* r, const Frame& frame) : sdl(r) {
    for (const auto& [id, file] : frame.textureFiles) {
      SDL_Texture* t = IMG_LoadTexture(sdl, file.c_str());
      if (!t) continue;
      // Set on each texture because SDL scales with nearest-pixel sampling by default.
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      textures[id] = t;
    }
  }
  // Has to run before the renderer is destroyed, which would free the textures itself; both
  // benchmarks therefore keep the Drawer in an inner scope.
  ~Drawer() {
    for (auto& [id, t] : textures) SDL_DestroyTexture(t);
  }

  void draw(const Frame& frame) {
    // Set again for every frame, because fills change the draw colour that SDL_RenderClear uses.
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    for (const Op& op : frame.ops) {
      SDL_Texture* t = op.texture ? textures[op.texture] : nullptr;
      switch (op.kind) {
        case Op::Clip:
          SDL_RenderSetClipRect(sdl, &op.clip);
          break;
        case Op::NoClip:
          SDL_RenderSetClipRect(sdl, nullptr);
          break;
        case Op::Fill:
          SDL_SetRenderDrawBlendMode(sdl, op.blend);
          SDL_SetRenderDrawColor(sdl, op.color.r, op.color.g, op.color.b, op.color.a);
          SDL_RenderFillRectF(sdl, &op.dst);
          break;
        case Op::Copy:
          // Blend mode, tint and opacity stay on a texture between calls, so each copy sets all
          // three.
          SDL_SetTextureBlendMode(t, op.blend);
          SDL_SetTextureColorMod(t, op.color.r, op.color.g, op.color.b);
          SDL_SetTextureAlphaMod(t, op.color.a);
          if (op.angle == 0 && op.flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(sdl, t, &op.src, &op.dst);
          else
            SDL_RenderCopyExF(sdl, t, &op.src, &op.dst, op.angle, nullptr, op.flip);
          break;
        case Op::Geometry:
          if (t) {
            SDL_SetTextureBlendMode(t, op.blend);
            // The vertices carry the colour here, so the tint an earlier copy may have left on
            // this texture goes back to neutral.
            SDL_SetTextureColorMod(t, 255, 255, 255);
            SDL_SetTextureAlphaMod(t, 255);
          } else {
            // Without a texture the blend mode comes from the renderer's draw state.
            SDL_SetRenderDrawBlendMode(sdl, op.blend);
          }
          // With no index list, each three vertices in turn form a triangle, so 6 make one quad.
          SDL_RenderGeometry(sdl, t, op.vertices.data(), int(op.vertices.size()), nullptr, 0);
          break;
      }
    }
  }
};

bool loadFrame(benchmark::State& state, Frame& frame) {
  if (gQuadsDir.empty() || !readFrame(gQuadsDir, frame)) {
    state.SkipWithError("no quads: give --quads DIR written by draw_bench --write-quads DIR");
    return false;
  }
  return true;
}

void BM_RawDrawSoftware(benchmark::State& state) {
  Frame frame;
  if (!loadFrame(state, frame)) {
    // Once the error is set, this loop runs no iterations.
    for (auto _ : state) {
    }
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 480, 854, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    Drawer d(sdl, frame);
    for (auto _ : state) {
      d.draw(frame);
      // SDL queues render commands; the flush makes the drawing happen inside the timed iteration.
      SDL_RenderFlush(sdl);
    }
  }
  // The renderer draws into the surface, so it goes first.
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_RawDrawSoftware)->Unit(benchmark::kMicrosecond);

void BM_RawDrawGpu(benchmark::State& state) {
  Frame frame;
  if (!loadFrame(state, frame)) {
    for (auto _ : state) {
    }
    return;
  }
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_Window* window = SDL_CreateWindow("raw_sdl_quads", 0, 0, 480, 854, SDL_WINDOW_HIDDEN);
  SDL_Renderer* sdl =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
  if (!sdl) {
    state.SkipWithError("no accelerated renderer (is DISPLAY set?)");
    for (auto _ : state) {
    }
  } else {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl, &info);
    state.SetLabel(info.name);
    auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    Drawer d(sdl, frame);
    for (auto _ : state) {
      d.draw(frame);
      SDL_RenderFlush(sdl);
      // The flush only submits the work; glFinish blocks until the GPU has done it. The pointer is
      // null where SDL finds no such function, and the wait is then left out.
      if (finish) finish();
    }
  }
  if (sdl) SDL_DestroyRenderer(sdl);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RawDrawGpu)->Unit(benchmark::kMicrosecond);

// What any SDL program pays before its first frame is seen: the window, its renderer and one
// cleared frame shown.
int firstFrame() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "raw_sdl_quads: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("raw_sdl_quads", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480, 854,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* sdl =
      window ? SDL_CreateRenderer(window, -1,
                                  SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC)
             : nullptr;
  if (!sdl) {
    std::fprintf(stderr, "raw_sdl_quads: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);
  SDL_RenderPresent(sdl);
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--first-frame") == 0) return firstFrame();
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    // Takes out --quads and its value, so the benchmark library sees only its own flags: "--quads
    // out --benchmark_filter=Gpu" leaves the program name and the filter, and n is 2. A last
    // --quads with no value is passed on.
    if (i + 1 < argc && std::strcmp(argv[i], "--quads") == 0) {
      gQuadsDir = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
