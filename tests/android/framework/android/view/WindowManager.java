package android.view;

public interface WindowManager {
  class LayoutParams {
    public static final int FLAG_KEEP_SCREEN_ON = 0x00000080;
    public static final int FLAG_FULLSCREEN = 0x00000400;
    public static final int SOFT_INPUT_STATE_ALWAYS_VISIBLE = 5;
  }
}
