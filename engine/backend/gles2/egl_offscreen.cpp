/*
 * Builds an OpenGL ES 2 context on an EGL display, gives it a texture-backed framebuffer and hands
 * that to a Gles2Renderer. create() runs init(), which goes from display to configuration,
 * context, optional pbuffer, framebuffer and renderer, storing handles as they are made. When a
 * step fails, init() gives the reason and create() drops the object, so the destructor releases
 * whatever was stored by then. GL calls act on the thread's current context, so a caller with
 * several targets must call makeCurrent() when switching between them.
 */
#include "engine/backend/gles2/egl_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

#include "engine/render/image_io.h"

namespace pobbly {

namespace {

bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  // A hit counts only as a whole word: looking for "EGL_foo" in "EGL_foo_bar EGL_foo" rejects the
  // first hit, as '_' follows it, and accepts the second. The name must not be empty, since the
  // search advances by its length.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// eglGetError reports on the latest EGL call and resets the code, so this has to run before any
// other EGL call follows the failed one.
std::string eglErrorText(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

// Mesa's surfaceless platform needs neither a display server nor a GPU; elsewhere the default
// display is the only choice.
EGLDisplay openDisplay() {
  // Without a display this asks for client extensions; EGL versions that lack the query return
  // null, which hasExtension takes as "not offered".
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasExtension(client, "EGL_MESA_platform_surfaceless")) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
      EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY) return d;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

std::unique_ptr<EglOffscreenTarget> EglOffscreenTarget::create(int width, int height, std::string* why,
                                                               bool keepFrames) {
  // Each side falls back on its own: create(0, 600) gives 480 x 600.
  std::unique_ptr<EglOffscreenTarget> target(
      new EglOffscreenTarget(width > 0 ? width : 480, height > 0 ? height : 854));
  std::string error;
  if (!target->init(keepFrames, error)) {
    if (why) *why = error;
    return nullptr;
  }
  return target;
}

bool EglOffscreenTarget::init(bool keepFrames, std::string& why) {
  EGLDisplay display = openDisplay();
  if (display == EGL_NO_DISPLAY) {
    why = "no EGL display";
    return false;
  }
  // The display stays initialised for the process: EGL counts no users, so terminating it
  // would take every other target's context down with this one.
  if (!eglInitialize(display, nullptr, nullptr)) {
    why = eglErrorText("eglInitialize");
    return false;
  }
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    why = eglErrorText("eglBindAPI(OpenGL ES)");
    return false;
  }
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT,
                                  EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_ALPHA_SIZE,
                                  8,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // The call can succeed and still match nothing, so the count decides, and a failure is turned
  // into a count of zero.
  if (!eglChooseConfig(display, configAttribs, &config, 1, &configs)) configs = 0;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool surfaceless = hasExtension(extensions, "EGL_KHR_surfaceless_context");
  // Doing without a configuration takes both extensions, because a pbuffer cannot be made without
  // one. Past this check, a missing surfaceless extension means config is set.
  if (configs == 0 && !(surfaceless && hasExtension(extensions, "EGL_KHR_no_config_context"))) {
    why = "no EGL configuration for an OpenGL ES 2 pbuffer";
    return false;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, configs ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    why = eglErrorText("eglCreateContext(OpenGL ES 2)");
    return false;
  }
  context_ = context;
  // Frames go to a framebuffer of our own either way; the pbuffer is only there to make the
  // context current where surfaceless contexts are not offered.
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless) {
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbufferAttribs);
    if (surface == EGL_NO_SURFACE) {
      why = eglErrorText("eglCreatePbufferSurface");
      return false;
    }
    surface_ = surface;
  }
  if (!makeCurrent()) {
    why = eglErrorText("eglMakeCurrent");
    return false;
  }

  GLuint colour = 0, framebuffer = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  // The default minifying filter expects mipmaps, and this texture has a single level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  // Stored before the completeness check so that the destructor also deletes them when it fails.
  colour_ = colour;
  framebuffer_ = framebuffer;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    why = "the offscreen framebuffer is incomplete";
    return false;
  }

  auto text = [](GLenum name) {
    // glGetString may return null, from which a std::string must not be built.
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  description_ = text(GL_RENDERER) + " / " + text(GL_VERSION);

  // The constructor compiles shaders and creates GL objects, so the context must already be
  // current here.
  renderer_ = std::make_unique<Gles2Renderer>(framebuffer_, keepFrames);
  if (!renderer_->valid()) {
    why = "the GLES2 renderer's program did not build: " + renderer_->error();
    renderer_.reset();
    return false;
  }
  renderer_->setViewport({480, 854}, width_, height_);
  return true;
}

EglOffscreenTarget::~EglOffscreenTarget() {
  if (!display_) return;
  // Another target's context may be current, and the deletions below would then hit that one's
  // objects.
  if (context_ && makeCurrent()) {
    // Left to member destruction, the renderer would go after this body, when its context no
    // longer exists.
    renderer_.reset();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteTextures(1, &colour_);
  }
  // A context that is still current is only marked for destruction, so it is released first. The
  // thread is left with no current context, even if another target's was current before.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display_, surface_);
  if (context_) eglDestroyContext(display_, context_);
}

bool EglOffscreenTarget::makeCurrent() {
  return display_ && context_ &&
         eglMakeCurrent(display_, surface_ ? surface_ : EGL_NO_SURFACE, surface_ ? surface_ : EGL_NO_SURFACE,
                        context_) == EGL_TRUE;
}

bool EglOffscreenTarget::savePng(const std::string& path, std::string* error) {
  Image frame;
  // With keepFrames the renderer hands out its stored copy; without it the pixels are read through
  // GL, so this target's context must be current.
  if (!renderer_ || !renderer_->readPixels(frame)) {
    if (error) *error = path + ": no frame was drawn";
    return false;
  }
  // Qualified because the plain name would find this member function instead of the free one.
  return pobbly::savePng(frame, path, error);
}

}  // namespace pobbly
