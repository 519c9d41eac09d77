package android.view;

public class Window {
  public static final int FEATURE_NO_TITLE = 1;

  public void setFlags(int flags, int mask) {}

  public void addFlags(int flags) {}
}
