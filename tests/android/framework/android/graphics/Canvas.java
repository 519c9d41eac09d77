package android.graphics;

import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.Ellipse2D;
import java.awt.geom.Rectangle2D;
import java.awt.geom.RoundRectangle2D;

public class Canvas {
  private final Graphics2D g;

  public Canvas(Bitmap bitmap) {
    g = bitmap.image.createGraphics();
    g.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    g.setRenderingHint(RenderingHints.KEY_TEXT_ANTIALIASING, RenderingHints.VALUE_TEXT_ANTIALIAS_ON);
  }

  private void use(Paint paint) {
    if (paint.shader instanceof LinearGradient) {
      g.setPaint(((LinearGradient) paint.shader).paint);
    } else {
      g.setColor(new Color(paint.color, true));
    }
  }

  public void drawText(String text, float x, float y, Paint paint) {
    use(paint);
    g.setFont(paint.font());
    float width = paint.measureText(text);
    if (paint.align == Paint.Align.CENTER) x -= width / 2;
    if (paint.align == Paint.Align.RIGHT) x -= width;
    if (paint.style == Paint.Style.FILL) {
      g.drawString(text, x, y);
      return;
    }
    java.awt.Shape glyphs = new java.awt.font.TextLayout(text, paint.font(), g.getFontRenderContext())
        .getOutline(java.awt.geom.AffineTransform.getTranslateInstance(x, y));
    g.setStroke(new java.awt.BasicStroke(paint.strokeWidth, java.awt.BasicStroke.CAP_ROUND,
        java.awt.BasicStroke.JOIN_ROUND));
    g.draw(glyphs);
    if (paint.style == Paint.Style.FILL_AND_STROKE) g.fill(glyphs);
  }

  public void drawRect(float left, float top, float right, float bottom, Paint paint) {
    use(paint);
    g.fill(new Rectangle2D.Float(left, top, right - left, bottom - top));
  }

  public void drawRoundRect(RectF r, float rx, float ry, Paint paint) {
    use(paint);
    g.fill(new RoundRectangle2D.Float(r.left, r.top, r.right - r.left, r.bottom - r.top, 2 * rx, 2 * ry));
  }

  public void drawCircle(float cx, float cy, float radius, Paint paint) {
    use(paint);
    g.fill(new Ellipse2D.Float(cx - radius, cy - radius, 2 * radius, 2 * radius));
  }
}
