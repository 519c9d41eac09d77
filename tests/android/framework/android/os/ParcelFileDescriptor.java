package android.os;

import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;

public final class ParcelFileDescriptor {
  public static final int MODE_READ_ONLY = 0x10000000;
  public final FileInputStream stream;

  private ParcelFileDescriptor(FileInputStream stream) {
    this.stream = stream;
  }

  public static ParcelFileDescriptor open(File file, int mode) throws FileNotFoundException {
    if (mode != MODE_READ_ONLY) throw new IllegalArgumentException("read only in the stand-in");
    return new ParcelFileDescriptor(new FileInputStream(file));
  }
}
