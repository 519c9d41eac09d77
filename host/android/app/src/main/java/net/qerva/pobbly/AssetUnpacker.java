package net.qerva.pobbly;

import android.content.Context;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;

/**
 * The game reads its pictures, sounds and particle descriptions as files by path, so the asset
 * pack packaged in the APK under "pack/" is copied once into the app's private folder, and
 * again whenever the app is installed anew (its update time changes).
 */
final class AssetUnpacker {
  private static final String PACK = "pack";
  private static final String STAMP = ".unpacked";

  private AssetUnpacker() {}

  /** The folder holding the unpacked pack. */
  static File unpack(Context context) {
    File target = new File(context.getFilesDir(), PACK);
    String stamp = installStamp(context);
    File stampFile = new File(target, STAMP);
    if (stamp.equals(read(stampFile))) return target;
    deleteTree(target);
    try {
      copy(context.getAssets(), PACK, target);
      write(stampFile, stamp);
    } catch (IOException e) {
      android.util.Log.e("pobbly", "cannot unpack the asset pack", e);
    }
    return target;
  }

  private static String installStamp(Context context) {
    try {
      PackageInfo info = context.getPackageManager().getPackageInfo(context.getPackageName(), 0);
      return info.lastUpdateTime + ":" + info.versionName;
    } catch (PackageManager.NameNotFoundException e) {
      return "unknown";
    }
  }

  // An asset path is a folder when it lists children; files list none.
  private static void copy(AssetManager assets, String path, File to) throws IOException {
    String[] children = assets.list(path);
    if (children != null && children.length > 0) {
      if (!to.isDirectory() && !to.mkdirs()) throw new IOException("cannot make " + to);
      for (String child : children) copy(assets, path + "/" + child, new File(to, child));
      return;
    }
    try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(to)) {
      byte[] buffer = new byte[64 * 1024];
      for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
    }
  }

  private static void deleteTree(File f) {
    File[] children = f.listFiles();
    if (children != null) for (File c : children) deleteTree(c);
    f.delete();
  }

  private static String read(File f) {
    try (InputStream in = new FileInputStream(f)) {
      byte[] b = new byte[256];
      int n = in.read(b);
      return n > 0 ? new String(b, 0, n, StandardCharsets.UTF_8) : "";
    } catch (IOException e) {
      return "";
    }
  }

  private static void write(File f, String s) throws IOException {
    try (OutputStream out = new FileOutputStream(f)) {
      out.write(s.getBytes(StandardCharsets.UTF_8));
    }
  }
}
