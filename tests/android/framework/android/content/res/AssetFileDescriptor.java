package android.content.res;

import java.io.Closeable;
import java.io.FileDescriptor;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.util.Map;
import java.util.WeakHashMap;

public class AssetFileDescriptor implements Closeable {
  /** Which asset each descriptor handed out reads, for the media stand-ins. */
  public static final Map<FileDescriptor, String> NAMES = new WeakHashMap<>();

  private final RandomAccessFile file;
  private final long offset;
  private final long length;

  AssetFileDescriptor(RandomAccessFile file, String name, long offset, long length) throws IOException {
    this.file = file;
    this.offset = offset;
    this.length = length;
    synchronized (NAMES) {
      NAMES.put(file.getFD(), name);
    }
  }

  public FileDescriptor getFileDescriptor() {
    try {
      return file.getFD();
    } catch (IOException e) {
      return null;
    }
  }

  public long getStartOffset() {
    return offset;
  }

  public long getLength() {
    return length;
  }

  @Override
  public void close() throws IOException {
    file.close();
  }
}
