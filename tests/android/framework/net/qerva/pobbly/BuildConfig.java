package net.qerva.pobbly;

/** What Gradle generates from the builder's settings (app/build.gradle); empty here. */
public final class BuildConfig {
  public static final String POBBLY_SIGN_KEY = "";
  public static final String POBBLY_RANK_SERVER = "";

  private BuildConfig() {}
}
