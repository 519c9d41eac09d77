package android.opengl;

import android.content.Context;
import android.view.View;
import java.util.ArrayList;
import java.util.List;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

/**
 * A view whose "render thread" is the harness's: queued events run at once and are counted;
 * the renderer is kept so the harness can call it as the render thread would.
 */
public class GLSurfaceView extends View {
  public static final int RENDERMODE_WHEN_DIRTY = 0;
  public static final int RENDERMODE_CONTINUOUSLY = 1;

  public interface Renderer {
    void onSurfaceCreated(GL10 gl, EGLConfig config);

    void onSurfaceChanged(GL10 gl, int width, int height);

    void onDrawFrame(GL10 gl);
  }

  public Renderer renderer;
  public int renderMode = RENDERMODE_CONTINUOUSLY;
  /** The events queued to the render thread, in order. */
  public final List<Runnable> queued = new ArrayList<>();

  public GLSurfaceView(Context context) {
    super(context);
  }

  public void setEGLContextClientVersion(int version) {}

  public void setEGLConfigChooser(int red, int green, int blue, int alpha, int depth, int stencil) {}

  public void setPreserveEGLContextOnPause(boolean preserve) {}

  public void setRenderer(Renderer r) {
    renderer = r;
  }

  public void setRenderMode(int mode) {
    renderMode = mode;
  }

  /** Runs at once: the harness's thread is the game's. */
  public void queueEvent(Runnable r) {
    queued.add(r);
    r.run();
  }

  public void onPause() {}

  public void onResume() {}
}
