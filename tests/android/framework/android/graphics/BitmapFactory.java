package android.graphics;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import javax.imageio.ImageIO;

public final class BitmapFactory {
  /** The name of the thread of every decoding, oldest first. */
  public static final List<String> DECODED_ON = Collections.synchronizedList(new ArrayList<>());

  private BitmapFactory() {}

  public static class Options {
    public Bitmap.Config inPreferredConfig;
    public boolean inPremultiplied = true;
    public boolean inScaled = true;
  }

  /** Decodes with ImageIO; null for what it cannot read, as the platform's decoder returns. */
  public static Bitmap decodeStream(InputStream in, Rect outPadding, Options options) {
    if (options != null && options.inPremultiplied)
      throw new IllegalStateException("the stand-in decodes unpremultiplied pixels only");
    DECODED_ON.add(Thread.currentThread().getName());
    try {
      BufferedImage read = ImageIO.read(in);
      if (read == null) return null;
      BufferedImage argb = new BufferedImage(read.getWidth(), read.getHeight(), BufferedImage.TYPE_INT_ARGB);
      int[] row = new int[read.getWidth()];
      for (int y = 0; y < read.getHeight(); ++y) {
        read.getRGB(0, y, read.getWidth(), 1, row, 0, read.getWidth());
        argb.setRGB(0, y, read.getWidth(), 1, row, 0, read.getWidth());
      }
      return new Bitmap(argb);
    } catch (IOException e) {
      return null;
    }
  }
}
