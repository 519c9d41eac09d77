// Preloaded (LD_PRELOAD) into a program that first_frame_launch starts: when the program's first
// SDL_RenderPresent returns, it writes the milliseconds since the launcher's exec to the file
// FIRST_FRAME_OUT and ends the process at once (_exit), so nothing after the first frame is
// counted. With FIRST_FRAME_STAGES=1 it also writes when the program's own code started
// (libraries loaded and their constructors run) and, for each of the calls below that the
// program made before that frame, when the first began, how many there were and the time they
// took. The same probe goes into the game and into raw_sdl_quads, so both are timed alike.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int64_t t0Ns;
static int outFd = -1;
static int withStages;
static double startMs = -1, mainMs = -1;

static int64_t nowNs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static double sinceExecMs(void) { return (double)(nowNs() - t0Ns) / 1e6; }

__attribute__((constructor)) static void probeStart(void) {
  const char* t0 = getenv("FIRST_FRAME_T0_NS");
  const char* out = getenv("FIRST_FRAME_OUT");
  const char* stages = getenv("FIRST_FRAME_STAGES");
  if (!t0 || !out) return;
  t0Ns = strtoll(t0, NULL, 10);
  outFd = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
  withStages = stages && strcmp(stages, "1") == 0;
  // The program's children (a helper it starts) are not timed.
  unsetenv("LD_PRELOAD");
}

// ---- the program's start: every library's constructors have run when this is called ----

typedef int (*MainFn)(int, char**, char**);
static MainFn realMain;

static int timedMain(int argc, char** argv, char** env) {
  mainMs = sinceExecMs();
  return realMain(argc, argv, env);
}

int __libc_start_main(MainFn main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
  typedef int (*StartFn)(MainFn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);
  StartFn real = (StartFn)dlsym(RTLD_NEXT, "__libc_start_main");
  startMs = sinceExecMs();
  realMain = main;
  return real(timedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

// ---- the calls timed before the first frame ----

typedef struct {
  const char* name;
  double firstMs, totalMs;
  int calls;
} Stage;

enum {
  kSdlInit,
  kSdlInitSubSystem,
  kCreateWindow,
  kCreateRenderer,
  kStopTextInput,
  kPollEvent,
  kSqliteOpen,
  kSqliteExec,
  kMixInit,
  kMixOpenAudio,
  kCurlInit,
  kTtfInit,
  kTtfOpenFont,
  kImgLoad,
  kCreateTexture,
  kUpdateTexture,
  kRenderPresent,
  kStageCount
};

static Stage stages[kStageCount] = {
    {"SDL_Init", 0, 0, 0},          {"SDL_InitSubSystem", 0, 0, 0}, {"SDL_CreateWindow", 0, 0, 0},
    {"SDL_CreateRenderer", 0, 0, 0}, {"SDL_StopTextInput", 0, 0, 0}, {"SDL_PollEvent", 0, 0, 0},
    {"sqlite3_open_v2", 0, 0, 0},   {"sqlite3_exec", 0, 0, 0},      {"Mix_Init", 0, 0, 0},
    {"Mix_OpenAudio", 0, 0, 0},     {"curl_global_init", 0, 0, 0},  {"TTF_Init", 0, 0, 0},
    {"TTF_OpenFont", 0, 0, 0},      {"IMG_Load", 0, 0, 0},          {"SDL_CreateTexture", 0, 0, 0},
    {"SDL_UpdateTexture", 0, 0, 0}, {"SDL_RenderPresent", 0, 0, 0},
};

static double beginStage(int i) {
  double at = sinceExecMs();
  if (stages[i].calls++ == 0) stages[i].firstMs = at;
  return at;
}

static void endStage(int i, double began) { stages[i].totalMs += sinceExecMs() - began; }

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

// Each wrapper calls the library's own function between the two marks.
#define TIMED(index, call)        \
  double began = beginStage(index); \
  call;                             \
  endStage(index, began)

int SDL_Init(uint32_t flags) {
  int (*f)(uint32_t) = next("SDL_Init");
  int rc;
  TIMED(kSdlInit, rc = f(flags));
  return rc;
}

int SDL_InitSubSystem(uint32_t flags) {
  int (*f)(uint32_t) = next("SDL_InitSubSystem");
  int rc;
  TIMED(kSdlInitSubSystem, rc = f(flags));
  return rc;
}

void* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
  void* (*f)(const char*, int, int, int, int, uint32_t) = next("SDL_CreateWindow");
  void* window;
  TIMED(kCreateWindow, window = f(title, x, y, w, h, flags));
  return window;
}

void* SDL_CreateRenderer(void* window, int index, uint32_t flags) {
  void* (*f)(void*, int, uint32_t) = next("SDL_CreateRenderer");
  void* renderer;
  TIMED(kCreateRenderer, renderer = f(window, index, flags));
  return renderer;
}

void SDL_StopTextInput(void) {
  void (*f)(void) = next("SDL_StopTextInput");
  TIMED(kStopTextInput, f());
}

int SDL_PollEvent(void* event) {
  int (*f)(void*) = next("SDL_PollEvent");
  int rc;
  TIMED(kPollEvent, rc = f(event));
  return rc;
}

int sqlite3_open_v2(const char* name, void** db, int flags, const char* vfs) {
  int (*f)(const char*, void**, int, const char*) = next("sqlite3_open_v2");
  int rc;
  TIMED(kSqliteOpen, rc = f(name, db, flags, vfs));
  return rc;
}

int sqlite3_exec(void* db, const char* sql, void* callback, void* arg, char** error) {
  int (*f)(void*, const char*, void*, void*, char**) = next("sqlite3_exec");
  int rc;
  TIMED(kSqliteExec, rc = f(db, sql, callback, arg, error));
  return rc;
}

int Mix_Init(int flags) {
  int (*f)(int) = next("Mix_Init");
  int rc;
  TIMED(kMixInit, rc = f(flags));
  return rc;
}

int Mix_OpenAudio(int frequency, uint16_t format, int channels, int chunk) {
  int (*f)(int, uint16_t, int, int) = next("Mix_OpenAudio");
  int rc;
  TIMED(kMixOpenAudio, rc = f(frequency, format, channels, chunk));
  return rc;
}

int curl_global_init(long flags) {
  int (*f)(long) = next("curl_global_init");
  int rc;
  TIMED(kCurlInit, rc = f(flags));
  return rc;
}

int TTF_Init(void) {
  int (*f)(void) = next("TTF_Init");
  int rc;
  TIMED(kTtfInit, rc = f());
  return rc;
}

void* TTF_OpenFont(const char* file, int size) {
  void* (*f)(const char*, int) = next("TTF_OpenFont");
  void* font;
  TIMED(kTtfOpenFont, font = f(file, size));
  return font;
}

void* IMG_Load(const char* file) {
  void* (*f)(const char*) = next("IMG_Load");
  void* surface;
  TIMED(kImgLoad, surface = f(file));
  return surface;
}

void* SDL_CreateTexture(void* renderer, uint32_t format, int access, int w, int h) {
  void* (*f)(void*, uint32_t, int, int, int) = next("SDL_CreateTexture");
  void* texture;
  TIMED(kCreateTexture, texture = f(renderer, format, access, w, h));
  return texture;
}

int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch) {
  int (*f)(void*, const void*, const void*, int) = next("SDL_UpdateTexture");
  int rc;
  TIMED(kUpdateTexture, rc = f(texture, rect, pixels, pitch));
  return rc;
}

// ---- the first frame ----

void SDL_RenderPresent(void* renderer) {
  void (*f)(void*) = next("SDL_RenderPresent");
  TIMED(kRenderPresent, f(renderer));
  if (outFd < 0) return;
  char line[256];
  int n = snprintf(line, sizeof line, "first_frame_ms %.2f\n", sinceExecMs());
  if (withStages) {
    n += snprintf(line + n, sizeof line - n, "stage %-22s at %8.2f ms\n", "__libc_start_main", startMs);
    n += snprintf(line + n, sizeof line - n, "stage %-22s at %8.2f ms\n", "main", mainMs);
  }
  (void)!write(outFd, line, (size_t)n);
  for (int i = 0; withStages && i < kStageCount; ++i) {
    if (!stages[i].calls) continue;
    n = snprintf(line, sizeof line, "stage %-22s at %8.2f ms, %4d calls, %8.2f ms in all\n", stages[i].name,
                 stages[i].firstMs, stages[i].calls, stages[i].totalMs);
    (void)!write(outFd, line, (size_t)n);
  }
  close(outFd);
  _exit(0);
}
