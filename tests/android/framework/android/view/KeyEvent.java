package android.view;

public class KeyEvent {
  public static final int KEYCODE_BACK = 4;

  private final int repeatCount;

  /** A first press. */
  public KeyEvent() {
    this(0);
  }

  /** The key held down: the n-th repeat of its press (0 for the press itself). */
  public KeyEvent(int repeatCount) {
    this.repeatCount = repeatCount;
  }

  public final int getRepeatCount() {
    return repeatCount;
  }
}
