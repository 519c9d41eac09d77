package android.view;

public class Window {
  public static final int FEATURE_NO_TITLE = 1;

  /** What setSoftInputMode was given, for the harness. */
  public int softInputMode;

  public void setFlags(int flags, int mask) {}

  public void addFlags(int flags) {}

  public void setSoftInputMode(int mode) {
    softInputMode = mode;
  }
}
