package net.qerva.pobbly;

/**
 * The game library's entry points. The library itself is loaded by the activity
 * (System.loadLibrary("pobbly")), whose load hook hands the VM to the game's host bridge.
 * nativeConfigure is called once on the UI thread before the surface exists; every other
 * method only on the renderer's thread, which is the game's one thread.
 */
public final class PobblyNative {
  public static final int TOUCH_DOWN = 0;
  public static final int TOUCH_MOVE = 1;
  public static final int TOUCH_UP = 2;
  public static final int TOUCH_CANCEL = 3;

  private PobblyNative() {}

  /** Where the unpacked asset pack and the app's private files are; the rank server's address. */
  public static native void nativeConfigure(String assetsDir, String dataDir, String rankServer);

  /**
   * From PobblyHttp's background threads (the one method called off the renderer's thread): a
   * request has finished; the game takes the reply on its own thread at its next frame.
   */
  public static native void nativeHttpDone(int id, boolean ok, int status, byte[] body, String error);

  /** The text dialog's OK, on the renderer's thread: the whole text for the focused field. */
  public static native void nativeTextEntered(String text);

  /** The text dialog's Cancel, on the renderer's thread: the focused field keeps its text. */
  public static native void nativeTextCancelled();

  /**
   * The surface entry, from the renderer's onSurfaceCreated: the first call starts the game,
   * a later one (the surface was lost and made again) reloads its drawing resources.
   */
  public static native void nativeInit(int width, int height);

  /** The surface's size in pixels, from onSurfaceChanged. */
  public static native void nativeResize(int width, int height);

  /** One frame of the render loop; false once the game has ended and the activity should finish. */
  public static native boolean nativeDrawFrame();

  public static native void nativePause();

  public static native void nativeResume();

  /**
   * The activity has stopped, and the system may end the process without a word: a game in
   * play is saved as the quit prompt's save keeps it. True when one was.
   */
  public static native boolean nativeStop();

  public static native void nativeBackKey();

  /** phase: TOUCH_*; x and y in surface pixels from the top left. */
  public static native void nativeTouch(int phase, int id, float x, float y);
}
