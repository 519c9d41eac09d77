package android.graphics;

import android.content.res.AssetManager;
import java.awt.Font;
import java.awt.FontFormatException;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;

/** A font over AWT's. What the "system" font is, the harness decides (systemFont). */
public final class Typeface {
  public static final int NORMAL = 0;
  /** The system's sans-serif font; the harness points it at a font file of this machine. */
  public static Font systemFont = new Font(Font.SANS_SERIF, Font.PLAIN, 1);
  public static final Typeface SANS_SERIF = new Typeface(null, "sans-serif");
  public static final Typeface DEFAULT = new Typeface(null, "default");

  private final Font font;  // null: the system font as it is at the time of drawing
  public final String origin;  // where it came from, for the harness

  private Typeface(Font font, String origin) {
    this.font = font;
    this.origin = origin;
  }

  Font font() {
    return font != null ? font : systemFont;
  }

  public static Typeface create(Typeface family, int style) {
    return new Typeface(null, family == null ? "default" : family.origin);
  }

  public static Typeface createFromFile(String path) {
    try {
      return new Typeface(Font.createFonts(new File(path))[0], "file:" + path);
    } catch (IOException | FontFormatException e) {
      throw new RuntimeException("Font not found " + path);
    }
  }

  public static Typeface createFromAsset(AssetManager assets, String path) {
    try (InputStream in = assets.open(path)) {
      return new Typeface(Font.createFont(Font.TRUETYPE_FONT, in), "asset:" + path);
    } catch (IOException | FontFormatException e) {
      throw new RuntimeException("Font asset not found " + path);
    }
  }
}
