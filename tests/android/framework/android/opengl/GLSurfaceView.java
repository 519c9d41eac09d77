package android.opengl;

import android.content.Context;
import android.view.View;
import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

public class GLSurfaceView extends View {
  public static final int RENDERMODE_WHEN_DIRTY = 0;
  public static final int RENDERMODE_CONTINUOUSLY = 1;

  public interface Renderer {
    void onSurfaceCreated(GL10 gl, EGLConfig config);

    void onSurfaceChanged(GL10 gl, int width, int height);

    void onDrawFrame(GL10 gl);
  }

  public GLSurfaceView(Context context) {
    super(context);
  }

  public void setEGLContextClientVersion(int version) {}

  public void setEGLConfigChooser(int red, int green, int blue, int alpha, int depth, int stencil) {}

  public void setPreserveEGLContextOnPause(boolean preserve) {}

  public void setRenderer(Renderer renderer) {}

  public void setRenderMode(int mode) {}

  /** Runs at once: the harness's thread is the game's. */
  public void queueEvent(Runnable r) {
    r.run();
  }

  public void onPause() {}

  public void onResume() {}
}
