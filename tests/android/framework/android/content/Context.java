package android.content;

import android.content.res.AssetManager;
import java.io.File;

public abstract class Context {
  public abstract AssetManager getAssets();

  public abstract File getFilesDir();

  public abstract File getCacheDir();

  public void startActivity(Intent intent) {
    throw new UnsupportedOperationException("no activities on the desktop JVM");
  }
}
