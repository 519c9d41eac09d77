package android.graphics;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.OutputStream;
import javax.imageio.ImageIO;

/** ARGB pixels, not premultiplied, over an AWT image (which Canvas draws on). */
public final class Bitmap {
  public enum Config { ARGB_8888 }

  public enum CompressFormat { PNG }

  public static int live;  // bitmaps made and not yet recycled, for the harness

  final BufferedImage image;
  private boolean recycled;

  Bitmap(BufferedImage image) {
    this.image = image;
    ++live;
  }

  public static Bitmap createBitmap(int width, int height, Config config) {
    if (width <= 0 || height <= 0) throw new IllegalArgumentException("width and height must be > 0");
    return new Bitmap(new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB));
  }

  public static Bitmap createBitmap(int[] colors, int width, int height, Config config) {
    Bitmap b = createBitmap(width, height, config);
    b.image.setRGB(0, 0, width, height, colors, 0, width);
    return b;
  }

  private void alive() {
    if (recycled) throw new IllegalStateException("Can't call on a recycled bitmap");
  }

  public int getWidth() {
    alive();
    return image.getWidth();
  }

  public int getHeight() {
    alive();
    return image.getHeight();
  }

  public void getPixels(int[] pixels, int offset, int stride, int x, int y, int width, int height) {
    alive();
    image.getRGB(x, y, width, height, pixels, offset, stride);
  }

  public boolean compress(CompressFormat format, int quality, OutputStream stream) {
    alive();
    try {
      return ImageIO.write(image, "png", stream);
    } catch (IOException e) {
      return false;
    }
  }

  public void recycle() {
    if (!recycled) --live;
    recycled = true;
  }
}
