package net.qerva.pobbly;

import android.content.res.AssetManager;
import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * The game's files, read in place: a relative path ("pack/UI/bg.png") names one of the APK's
 * assets, read through the AssetManager without unpacking anything; an absolute path names a
 * file on the device. Pictures are decoded by BitmapFactory. Called on the game's thread and on
 * the game's own decoding threads (the first screen's pictures are decoded ahead).
 */
final class PobblyAssets {
  private static volatile AssetManager assets;

  private PobblyAssets() {}

  /** From the activity, before the game starts. */
  static void init(AssetManager manager) {
    assets = manager;
  }

  static AssetManager assets() {
    return assets;
  }

  /** The stream of a path, or null when it cannot be opened. */
  static InputStream open(String path) {
    try {
      if (path.startsWith("/")) return new FileInputStream(path);
      AssetManager a = assets;
      return a == null ? null : a.open(path);
    } catch (IOException e) {
      return null;
    }
  }

  /** The file's bytes, or null when it cannot be read. */
  static byte[] read(String path) {
    InputStream in = open(path);
    if (in == null) return null;
    try (InputStream s = in) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] chunk = new byte[16 * 1024];
      for (int n; (n = s.read(chunk)) > 0; ) out.write(chunk, 0, n);
      return out.toByteArray();
    } catch (IOException e) {
      return null;
    }
  }

  /** The file's first count bytes (fewer when it is shorter), or null when it cannot be read. */
  static byte[] readHead(String path, int count) {
    InputStream in = open(path);
    if (in == null || count < 0) return null;
    try (InputStream s = in) {
      byte[] head = new byte[count];
      int n = 0;
      for (int got; n < count && (got = s.read(head, n, count - n)) > 0; ) n += got;
      return n == count ? head : java.util.Arrays.copyOf(head, n);
    } catch (IOException e) {
      return null;
    }
  }

  /**
   * The picture as {width, height, pixels...}: ARGB, not premultiplied, top row first; null
   * when it cannot be decoded.
   */
  static int[] decodeImage(String path) {
    InputStream in = open(path);
    if (in == null) return null;
    try (InputStream s = in) {
      BitmapFactory.Options options = new BitmapFactory.Options();
      options.inPreferredConfig = Bitmap.Config.ARGB_8888;
      options.inPremultiplied = false;
      options.inScaled = false;
      Bitmap bitmap = BitmapFactory.decodeStream(s, null, options);
      return bitmap == null ? null : pixels(bitmap);
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  /** {width, height, pixels...} of a bitmap, which is recycled. */
  static int[] pixels(Bitmap bitmap) {
    int w = bitmap.getWidth();
    int h = bitmap.getHeight();
    int[] out = new int[2 + w * h];
    out[0] = w;
    out[1] = h;
    bitmap.getPixels(out, 2, w, 0, 0, w, h);
    bitmap.recycle();
    return out;
  }

  /** Writes ARGB pixels as a PNG file. */
  static boolean savePng(String path, int width, int height, int[] argb) {
    if (width <= 0 || height <= 0 || argb == null || argb.length < width * height) return false;
    return writePng(Bitmap.createBitmap(argb, width, height, Bitmap.Config.ARGB_8888), new File(path));
  }

  /** Writes a bitmap (which is recycled) as a PNG, beside the final name first so no half file is seen. */
  static boolean writePng(Bitmap bitmap, File target) {
    File temp = new File(target.getPath() + ".tmp");
    boolean ok;
    try (OutputStream out = new FileOutputStream(temp)) {
      ok = bitmap.compress(Bitmap.CompressFormat.PNG, 100, out);
    } catch (IOException e) {
      ok = false;
    } finally {
      bitmap.recycle();
    }
    if (ok && temp.renameTo(target)) return true;
    temp.delete();
    return false;
  }
}
