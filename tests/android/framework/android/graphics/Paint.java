package android.graphics;

import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;

public class Paint {
  public static final int ANTI_ALIAS_FLAG = 1;

  public enum Align { LEFT, CENTER, RIGHT }

  public enum Style { FILL, STROKE, FILL_AND_STROKE }

  public static class FontMetricsInt {
    public int top, ascent, descent, bottom, leading;
  }

  private static final Graphics2D MEASURE =
      new BufferedImage(1, 1, BufferedImage.TYPE_INT_ARGB).createGraphics();

  int color = 0xFF000000;
  float textSize = 12;
  Typeface typeface = Typeface.DEFAULT;
  Shader shader;
  Align align = Align.LEFT;
  Style style = Style.FILL;
  float strokeWidth;

  public Paint() {}

  public Paint(int flags) {}

  public void setColor(int color) {
    this.color = color;
  }

  public void setTextSize(float size) {
    textSize = size;
  }

  public Typeface setTypeface(Typeface face) {
    typeface = face == null ? Typeface.DEFAULT : face;
    return typeface;
  }

  public Shader setShader(Shader s) {
    shader = s;
    return s;
  }

  public void setStyle(Style s) {
    style = s;
  }

  public void setStrokeWidth(float width) {
    strokeWidth = width;
  }

  public void setTextAlign(Align a) {
    align = a;
  }

  Font font() {
    return typeface.font().deriveFont(textSize);
  }

  private FontMetrics metrics() {
    return MEASURE.getFontMetrics(font());
  }

  public FontMetricsInt getFontMetricsInt() {
    FontMetrics m = metrics();
    FontMetricsInt out = new FontMetricsInt();
    out.ascent = -m.getAscent();
    out.top = -m.getMaxAscent();
    out.descent = m.getDescent();
    out.bottom = m.getMaxDescent();
    out.leading = m.getLeading();
    return out;
  }

  public float measureText(String text) {
    return (float) font().getStringBounds(text, MEASURE.getFontRenderContext()).getWidth();
  }

  /**
   * As the platform documents it: whether the typeface has one glyph for the text. For one
   * character, whether the font has it; for several, whether the font joins them into a
   * single glyph (a ligature), which none of the fonts here does for Chinese text.
   */
  public boolean hasGlyph(String text) {
    if (text == null || text.isEmpty()) return false;
    Font f = font();
    if (text.codePointCount(0, text.length()) == 1) return f.canDisplay(text.codePointAt(0));
    char[] chars = text.toCharArray();
    java.awt.font.GlyphVector glyphs = f.layoutGlyphVector(MEASURE.getFontRenderContext(), chars, 0, chars.length, Font.LAYOUT_LEFT_TO_RIGHT);
    return glyphs.getNumGlyphs() == 1 && glyphs.getGlyphCode(0) != f.getMissingGlyphCode();
  }
}
