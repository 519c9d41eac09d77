package net.qerva.pobbly;

import android.opengl.GLSurfaceView;
import android.view.MotionEvent;

/**
 * The game's drawing surface: an OpenGL ES 2 surface whose render thread is the game's one
 * thread. Touches are handed to that thread in surface pixels.
 */
final class PobblyView extends GLSurfaceView {
  PobblyView(PobblyMM activity) {
    super(activity);
    setEGLContextClientVersion(2);
    setEGLConfigChooser(8, 8, 8, 8, 0, 0);
    // Keeping the context over a pause spares reloading every texture; where the system takes
    // it anyway, the surface entry runs again and reloads.
    setPreserveEGLContextOnPause(true);
    setRenderer(new PobblyRenderer(activity, this));
    setRenderMode(RENDERMODE_CONTINUOUSLY);
  }

  @Override
  public boolean onTouchEvent(MotionEvent event) {
    final int action = event.getActionMasked();
    switch (action) {
      case MotionEvent.ACTION_DOWN:
      case MotionEvent.ACTION_POINTER_DOWN:
        send(PobblyNative.TOUCH_DOWN, event, event.getActionIndex());
        return true;
      case MotionEvent.ACTION_UP:
      case MotionEvent.ACTION_POINTER_UP:
        send(PobblyNative.TOUCH_UP, event, event.getActionIndex());
        return true;
      case MotionEvent.ACTION_MOVE:
        for (int i = 0; i < event.getPointerCount(); ++i) send(PobblyNative.TOUCH_MOVE, event, i);
        return true;
      case MotionEvent.ACTION_CANCEL:
        for (int i = 0; i < event.getPointerCount(); ++i) send(PobblyNative.TOUCH_CANCEL, event, i);
        return true;
      default:
        return super.onTouchEvent(event);
    }
  }

  private void send(int phase, MotionEvent event, int index) {
    final int id = event.getPointerId(index);
    final float x = event.getX(index);
    final float y = event.getY(index);
    queueEvent(() -> PobblyNative.nativeTouch(phase, id, x, y));
  }
}
