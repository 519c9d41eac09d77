package android.graphics;

import java.awt.Color;
import java.awt.GradientPaint;

public class LinearGradient extends Shader {
  final GradientPaint paint;

  public LinearGradient(float x0, float y0, float x1, float y1, int color0, int color1, Shader.TileMode tile) {
    paint = new GradientPaint(x0, y0, new Color(color0, true), x1, y1, new Color(color1, true));
  }
}
