package net.qerva.pobbly;

import android.graphics.Bitmap;
import android.graphics.Canvas;
import android.graphics.Paint;
import android.graphics.Typeface;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.util.HashMap;
import java.util.Map;

/**
 * The game's text, drawn by Canvas and Paint in white on transparent. The font file the game
 * names is an asset of the APK, a font file on the device, or {@link #SYSTEM_CJK} (what "黑体"
 * maps to); anything that cannot be had as a font draws in the CJK font, which is the system's
 * own where it has the Chinese glyphs, else the subset of the Hei font packaged with the app.
 * Called on the game's thread; the share card (on the UI thread) takes the CJK font too.
 */
final class PobblyFonts {
  static final String SYSTEM_CJK = "system-cjk";
  /** The packaged Hei subset, among the APK's assets. */
  static final String SUBSET_ASSET = "fonts/hei-subset.ttf";
  /** Characters the CJK font must have for the system's own to serve, each on its own. */
  static final String CJK_PROBE = "黑体分数";

  private static final Map<String, Typeface> TYPEFACES = new HashMap<>();
  private static Typeface cjk;

  private PobblyFonts() {}

  /** Whether the game can draw with this font file (the CJK font stands in for missing ones). */
  static boolean open(String file) {
    return typeface(file) != null;
  }

  /**
   * The text at pixelSize as {width, height, pixels...} (ARGB, top row first): lines split at
   * '\n' stack left-aligned one line height apart; null when nothing can be drawn.
   */
  static int[] render(String file, int pixelSize, String text) {
    Typeface face = typeface(file);
    if (face == null || text == null || pixelSize < 1) return null;
    Paint paint = new Paint(Paint.ANTI_ALIAS_FLAG);
    paint.setTypeface(face);
    paint.setTextSize(pixelSize);
    paint.setColor(0xFFFFFFFF);
    Paint.FontMetricsInt metrics = paint.getFontMetricsInt();
    int lineHeight = metrics.descent - metrics.ascent;
    String[] lines = text.split("\n", -1);
    int width = 0;
    for (String line : lines) width = Math.max(width, (int) Math.ceil(paint.measureText(line)));
    int height = lineHeight * lines.length;
    if (width <= 0 || height <= 0) return null;
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    Canvas canvas = new Canvas(bitmap);
    for (int i = 0; i < lines.length; ++i) canvas.drawText(lines[i], 0, i * lineHeight - metrics.ascent, paint);
    return PobblyAssets.pixels(bitmap);
  }

  static Typeface typeface(String file) {
    if (file == null) return null;
    Typeface face = TYPEFACES.get(file);
    if (face != null) return face;
    if (!SYSTEM_CJK.equals(file)) face = fromFile(file);
    if (face == null) face = cjk();
    if (face != null) TYPEFACES.put(file, face);
    return face;
  }

  /** The system's font when it draws Chinese, else the packaged subset, else the default. */
  static synchronized Typeface cjk() {
    if (cjk != null) return cjk;
    Typeface system = Typeface.create(Typeface.SANS_SERIF, Typeface.NORMAL);
    if (hasEveryGlyph(system, CJK_PROBE)) {
      cjk = system;
    } else {
      Typeface subset = fromFile(SUBSET_ASSET);
      cjk = subset != null ? subset : Typeface.DEFAULT;
    }
    return cjk;
  }

  /**
   * Whether the typeface draws each character of the text. Paint.hasGlyph answers for one
   * glyph: given several characters it is true only when the font joins them into one (a
   * ligature), so each character is asked on its own.
   */
  static boolean hasEveryGlyph(Typeface face, String text) {
    Paint probe = new Paint();
    probe.setTypeface(face);
    for (int i = 0; i < text.length(); i += Character.charCount(text.codePointAt(i))) {
      if (!probe.hasGlyph(new String(Character.toChars(text.codePointAt(i))))) return false;
    }
    return !text.isEmpty();
  }

  private static Typeface fromFile(String file) {
    try {
      if (file.startsWith("/")) return new File(file).isFile() ? Typeface.createFromFile(file) : null;
      // createFromAsset throws for a missing asset on some releases and not on others: look first.
      InputStream in = PobblyAssets.open(file);
      if (in == null) return null;
      in.close();
      return Typeface.createFromAsset(PobblyAssets.assets(), file);
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }
}
