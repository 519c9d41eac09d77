package net.qerva.pobbly;

import android.opengl.GLSurfaceView;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

/**
 * The render thread's callbacks. Each new surface calls the library's surface entry once, with
 * the surface's size in pixels: the first starts the game, a later one (the surface and its GL
 * context were lost and made again) reloads the drawing resources.
 */
final class PobblyRenderer implements GLSurfaceView.Renderer {
  private final PobblyMM activity;
  private final GLSurfaceView view;
  private boolean surfaceIsNew;
  private boolean ended;

  PobblyRenderer(PobblyMM activity, GLSurfaceView view) {
    this.activity = activity;
    this.view = view;
  }

  @Override
  public void onSurfaceCreated(GL10 unused, EGLConfig config) {
    // The size comes with onSurfaceChanged, which always follows.
    surfaceIsNew = true;
  }

  @Override
  public void onSurfaceChanged(GL10 unused, int width, int height) {
    if (surfaceIsNew) {
      surfaceIsNew = false;
      PobblyNative.nativeInit(width, height);
    }
    PobblyNative.nativeResize(width, height);
  }

  @Override
  public void onDrawFrame(GL10 unused) {
    // The view swaps the buffer after every call; a frame without the game (once it has
    // ended) is cleared by the library, never left as whatever the buffer held.
    if (PobblyNative.nativeDrawFrame() || ended) return;
    // Once: the activity finishes, and the view stops asking for frames.
    ended = true;
    view.setRenderMode(GLSurfaceView.RENDERMODE_WHEN_DIRTY);
    activity.gameEnded();
  }
}
