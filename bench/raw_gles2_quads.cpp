// The yardstick for the engine's GLES2 renderer: plain EGL and OpenGL ES 2, none of the engine,
// drawing the triangles that `draw_bench --write-quads DIR` wrote of the game's busiest frame
// (calls.txt) the way a hand-written GLES2 program would: one textured, tinted shader, each
// batch's vertices streamed into one buffer and drawn, the texture and the blend set only when
// they change. It draws into an offscreen output of 480 x 854 on Mesa's surfaceless EGL
// platform and waits for the GPU (glFinish) each frame, like gles2_draw_bench.
//   raw_gles2_quads --quads DIR [benchmark flags]
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Interleaved vertex of 20 bytes, uploaded as it lies in memory: position at offset 0, texture
// coordinates at 8, colour bytes at 16. Drawer::draw hands these offsets to GL, so a change of
// field types must be matched there.
struct RawVertex {
  float x, y, u, v;
  uint8_t r, g, b, a;
};

// One entry of calls.txt. The kind decides which fields count: Draw uses texture, additive and
// vertices, Clip uses clip, Begin uses clear, and NoClip uses none.
struct Call {
  enum Kind { Draw, Clip, NoClip, Begin } kind = Draw;
  int texture = 0;
  bool additive = false;
  float clip[4] = {};
  uint8_t clear[4] = {};
  std::vector<RawVertex> vertices;
};

struct Frame {
  std::map<int, std::string> textureFiles;
  std::vector<Call> calls;
};

// Filled by main before the benchmarks run; while it is empty the benchmark skips itself with an
// error.
std::string gQuadsDir;

// Reads the texture list from quads.txt, then the calls in file order from calls.txt. A missing
// quads.txt is no failure: its loop doesn't run and every draw falls back to the white texture. A
// missing or empty calls.txt, or an unknown word in it, returns false.
bool readFrame(const std::string& dir, Frame& frame) {
  std::ifstream quads(dir + "/quads.txt");
  std::string word;
  while (quads >> word) {
    if (word != "texture") continue;
    int id;
    std::string file;
    quads >> id >> file;
    frame.textureFiles[id] = file;
  }
  std::ifstream in(dir + "/calls.txt");
  if (!in) return false;
  while (in >> word) {
    Call c;
    if (word == "begin") {
      int r, g, b, a;
      in >> r >> g >> b >> a;
      c.kind = Call::Begin;
      c.clear[0] = uint8_t(r), c.clear[1] = uint8_t(g), c.clear[2] = uint8_t(b), c.clear[3] = uint8_t(a);
    } else if (word == "clip") {
      // Read as a word first, because "none" may stand where the x of a rectangle would.
      std::string first;
      in >> first;
      if (first == "none") {
        c.kind = Call::NoClip;
      } else {
        c.kind = Call::Clip;
        c.clip[0] = std::stof(first);
        in >> c.clip[1] >> c.clip[2] >> c.clip[3];
      }
    } else if (word == "draw") {
      int blend;
      size_t n;
      in >> c.texture >> blend >> n;
      // Blend 1 is additive; every other value draws with ordinary alpha blending.
      c.additive = blend == 1;
      c.vertices.resize(n);
      for (RawVertex& v : c.vertices) {
        int r, g, b, a;
        in >> v.x >> v.y >> v.u >> v.v >> r >> g >> b >> a;
        v.r = uint8_t(r), v.g = uint8_t(g), v.b = uint8_t(b), v.a = uint8_t(a);
      }
    } else {
      return false;
    }
    frame.calls.push_back(std::move(c));
  }
  return !frame.calls.empty();
}

// Positions are in pixels, and uScale is 2 / size, so x = 240 gives 240 * 2 / 480 - 1 = 0, the
// middle. Y is not flipped: 0 lands on the framebuffer's bottom row, the same origin glScissor
// uses for the clip rectangles.
constexpr const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
uniform vec2 uScale;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_Position = vec4(aPos * uScale - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  return ok ? s : 0;
}

// Leaves the new texture bound. A null rgba only allocates storage, as the render target needs.
// Linear filters without mipmaps and clamped edges are what core GLES2 demands of sizes that are
// not powers of two, such as 480 x 854; with the default filter the texture would be incomplete
// and sample as black.
GLuint texture(int w, int h, const void* rgba) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return t;
}

// A GLES2 context on Mesa's surfaceless platform with a framebuffer of its own.
struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint colour = 0, framebuffer = 0;
  std::string error;

  // Stops at the first step that fails and leaves the reason in error, which the caller must check
  // before making any GL call.
  Context() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) {
      error = "no surfaceless EGL display";
      return;
    }
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No config is needed, since the context is made current without any EGL surface and draws
    // only into the framebuffer below.
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      error = "no GLES2 context";
      return;
    }
    colour = texture(480, 854, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) error = "incomplete framebuffer";
  }
  // The GL objects go first, while the context is still current; after that their names could no
  // longer be deleted.
  ~Context() {
    if (context != EGL_NO_CONTEXT) {
      glDeleteFramebuffers(1, &framebuffer);
      glDeleteTextures(1, &colour);
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
  }
};

// Holds the GL objects for drawing a frame. A context must be current from construction through
// destruction, so it has to be declared after Context and is then destroyed before it.
class Drawer {
 public:
  explicit Drawer(const Frame& frame) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations take effect at the next link, so they are bound before it; draw relies
    // on 0, 1 and 2.
    glBindAttribLocation(program_, 0, "aPos");
    glBindAttribLocation(program_, 1, "aUv");
    glBindAttribLocation(program_, 2, "aColor");
    glLinkProgram(program_);
    // The shaders stay alive while attached and go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    const uint8_t white[4] = {255, 255, 255, 255};
    // White times the vertex colour is that colour, so entry 0 serves plain coloured triangles and
    // also stands in for textures that are unlisted or failed to load.
    textures_[0] = texture(1, 1, white);
    for (const auto& [id, file] : frame.textureFiles) {
      SDL_Surface* loaded = IMG_Load(file.c_str());
      if (!loaded) continue;
      // On a little-endian machine this format lies in memory as R, G, B, A bytes, the order
      // GL_RGBA expects.
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
      SDL_FreeSurface(loaded);
      if (!rgba) continue;
      textures_[id] = texture(rgba->w, rgba->h, rgba->pixels);
      SDL_FreeSurface(rgba);
    }
    glGenBuffers(1, &buffer_);
  }
  ~Drawer() {
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t);
    glDeleteBuffers(1, &buffer_);
    glDeleteProgram(program_);
  }
  bool ok() const { return program_ != 0; }

  void draw(const Frame& frame) {
    glViewport(0, 0, 480, 854);
    glUseProgram(program_);
    glUniform2f(glGetUniformLocation(program_, "uScale"), 2.0f / 480, 2.0f / 854);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    glEnable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    // Neither value matches a blend of 0 or 1 or a non-negative texture id, so each frame's first
    // draw sets both, whatever the previous frame left.
    int bound = -1, blend = -1;
    for (const Call& c : frame.calls) {
      switch (c.kind) {
        case Call::Begin:
          // The scissor also limits glClear, so a clip left from earlier would keep part of the
          // target uncleared.
          glDisable(GL_SCISSOR_TEST);
          glClearColor(c.clear[0] / 255.0f, c.clear[1] / 255.0f, c.clear[2] / 255.0f, c.clear[3] / 255.0f);
          glClear(GL_COLOR_BUFFER_BIT);
          break;
        case Call::Clip:
          glEnable(GL_SCISSOR_TEST);
          glScissor(GLint(c.clip[0]), GLint(c.clip[1]), GLsizei(c.clip[2]), GLsizei(c.clip[3]));
          break;
        case Call::NoClip:
          glDisable(GL_SCISSOR_TEST);
          break;
        case Call::Draw: {
          if (c.texture != bound) {
            auto it = textures_.find(c.texture);
            glBindTexture(GL_TEXTURE_2D, it != textures_.end() ? it->second : textures_[0]);
            bound = c.texture;
          }
          // With source 200 at alpha 0.5 over 100, additive gives 100 + 100 = 200 and leaves the
          // target's alpha alone; ordinary blending gives 100 + 50 = 150.
          if (int(c.additive) != blend) {
            if (c.additive)
              glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
              glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            blend = int(c.additive);
          }
          // Respecifying the whole store for each batch lets the driver supply fresh memory
          // instead of waiting for draws that still read the old one.
          glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(c.vertices.size() * sizeof(RawVertex)), c.vertices.data(),
                       GL_STREAM_DRAW);
          glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), nullptr);
          glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex),
                                reinterpret_cast<const void*>(offsetof(RawVertex, u)));
          // Normalised, so a byte of 255 reaches the shader as 1.0.
          glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex),
                                reinterpret_cast<const void*>(offsetof(RawVertex, r)));
          glDrawArrays(GL_TRIANGLES, 0, GLsizei(c.vertices.size()));
          break;
        }
      }
    }
  }

 private:
  GLuint program_ = 0, buffer_ = 0;
  std::map<int, GLuint> textures_;
};

void BM_RawDrawGles2(benchmark::State& state) {
  Frame frame;
  if (gQuadsDir.empty() || !readFrame(gQuadsDir, frame)) {
    state.SkipWithError("no calls (run draw_bench --write-quads DIR and pass --quads DIR)");
    // After SkipWithError this loop runs no iterations.
    for (auto _ : state) {
    }
    return;
  }
  Context context;
  if (!context.error.empty()) {
    state.SkipWithError(context.error.c_str());
    for (auto _ : state) {
    }
    return;
  }
  state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  Drawer d(frame);
  // One frame is drawn and finished untimed, so work the driver puts off until first use stays out
  // of the figures.
  d.draw(frame);
  glFinish();
  for (auto _ : state) {
    d.draw(frame);
    // Without the wait, only the issuing of commands would be timed.
    glFinish();
  }
}
// Counts the CPU time of all the process's threads, including any the driver draws with.
BENCHMARK(BM_RawDrawGles2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    // Takes out --quads and its value, so the benchmark library sees only its own flags. A
    // trailing --quads without a value is passed on.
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
