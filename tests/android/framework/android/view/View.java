package android.view;

import android.content.Context;

public class View {
  /** Whether requestFocus was called, for the harness. */
  public boolean focusRequested;

  public View(Context context) {}

  public boolean onTouchEvent(MotionEvent event) {
    return false;
  }

  public boolean requestFocus() {
    focusRequested = true;
    return true;
  }
}
