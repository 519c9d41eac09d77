package net.qerva.pobbly;

/** Test-only entry points of the desktop JVM's library: what the game received and did. */
final class HostProbe {
  private HostProbe() {}

  /** Makes an offscreen GLES2 context the game's surface; why not, or null when it worked. */
  static native String useOffscreenSurface(int width, int height);

  /** The engine's decoding of a picture: {width, height, RGBA pixels...}, or null. */
  static native int[] loadImage(String path);

  /** {width, height, pixels with coverage, 1 when all white} of text in a font, or null. */
  static native int[] renderText(String font, int size, String text);

  /** "java" when the settings are in the Java side's store. */
  static native String settingsKind();

  static native void setInt(String key, int value);

  static native void setBool(String key, boolean value);

  /** Flushes the settings; the keys still unsaved afterwards. */
  static native int flush();

  /** The rows a store opened afresh on the settings file reads: type, key, value each. */
  static native String[] storedRows();

  /** Nanoseconds for `rounds` flushes of `keys` changed keys each. */
  static native long timeFlushes(int rounds, int keys);

  /** Plays the click effect and the game scene's music through the engine's audio. */
  static native void playEffectAndMusic();

  /** Pauses (true) or resumes every effect through the engine's audio, then plays the click. */
  static native void clickWithEffectsPaused(boolean paused);

  /** {width, height} of a picture as the texture cache makes it, or null. */
  static native int[] textureSize(String path);

  /** The running game's {state, points owed, coins owed, "Dangqian", "Jinb"}, or null. */
  static native int[] gameCounts();

  /** The running game's board as the saved game writes it, or null. */
  static native String gameArchive();

  static native int applications();

  static native int surfaces();

  static native long runningScene();

  static native int posted(String notification);

  static native boolean paused();

  static native void advance(int frames);

  /** {width, height, pixels that are not black} of the last frame, or null. */
  static native int[] lastFrame();

  static native void setPlayer(byte[] nameUtf8, int best);

  /**
   * The bytes the game got from getImei, getTime, getSign, getSetSign and getProofSign of
   * proofSha; null for nothing.
   */
  static native byte[][] hostTexts(String proofSha);

  static native boolean hasStatic(String className, String name, String signature);

  static native byte[] callStaticText(String className, String name, String signature);

  /** Calls whose receiver or arguments do not fit the method; none should reach Java. */
  static native void misfitCalls();

  /** Presses both share buttons with the game's final score set to score. */
  static native void share(int score);

  /**
   * Sends a request through the game's HTTP client: a GET, or a POST of body when it is not
   * null; false when the game has no layer to own it.
   */
  static native boolean httpSend(String url, byte[] body);

  /** The last request's reply once a frame has delivered it: "ok STATUS BODY" or "failed ERROR". */
  static native String httpReply();

  /** Starts a new game as a player who has finished the first-play guide. */
  static native void startPlainGame();

  /** Whether the running scene's game is over. */
  static native boolean gameOver();

  /** Opens the game scene's name entry. */
  static native void openNameEntry();

  /** The name field's text as UTF-8, or null when there is no field. */
  static native byte[] nameFieldText();

  /** The name entry's OK. */
  static native void confirmName();
}
