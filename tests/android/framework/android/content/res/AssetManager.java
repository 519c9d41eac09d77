package android.content.res;

import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.io.RandomAccessFile;

/**
 * The APK's assets as folders on disk, searched in order like Gradle's asset source folders.
 * Paths are relative ("pack/UI/bg.png"); ".." and absolute paths find nothing, as in an APK.
 */
public final class AssetManager {
  private final File[] roots;
  public int opened;  // streams and descriptors handed out, for the harness

  public AssetManager(File... roots) {
    this.roots = roots.clone();
  }

  private File find(String path) throws FileNotFoundException {
    if (path.isEmpty() || path.startsWith("/") || path.contains("..")) throw new FileNotFoundException(path);
    for (File root : roots) {
      File f = new File(root, path);
      if (f.isFile()) return f;
    }
    throw new FileNotFoundException(path);
  }

  public InputStream open(String path) throws IOException {
    InputStream in = new FileInputStream(find(path));
    ++opened;
    return in;
  }

  public AssetFileDescriptor openFd(String path) throws IOException {
    File f = find(path);
    RandomAccessFile file = new RandomAccessFile(f, "r");
    ++opened;
    return new AssetFileDescriptor(file, path, 0, f.length());
  }
}
