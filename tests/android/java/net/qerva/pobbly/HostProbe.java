package net.qerva.pobbly;

/** Test-only entry points of the desktop JVM's library: what the game received and did. */
final class HostProbe {
  private HostProbe() {}

  static native int applications();

  static native int surfaces();

  static native long runningScene();

  static native int posted(String notification);

  static native boolean paused();

  static native void advance(int frames);

  /** {width, height, pixels that are not black} of the last frame, or null. */
  static native int[] lastFrame();

  static native void setPlayer(byte[] nameUtf8, int best);

  /** The bytes the game got from getImei, getTime, getSign and getSetSign; null for nothing. */
  static native byte[][] hostTexts();

  static native boolean hasStatic(String className, String name, String signature);

  static native byte[] callStaticText(String className, String name, String signature);

  /** Calls whose receiver or arguments do not fit the method; none should reach Java. */
  static native void misfitCalls();

  /** Presses both share buttons with the game's final score set to score. */
  static native void share(int score);

  /** Sends a GET through the game's HTTP client; false when the game has no layer to own it. */
  static native boolean httpGet(String url);

  /** The last request's reply once a frame has delivered it: "ok STATUS BODY" or "failed ERROR". */
  static native String httpReply();

  /** Opens the game scene's name entry. */
  static native void openNameEntry();

  /** The name field's text as UTF-8, or null when there is no field. */
  static native byte[] nameFieldText();

  /** The name entry's OK. */
  static native void confirmName();
}
