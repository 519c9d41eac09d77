package android.app;

import android.content.Context;
import android.content.Intent;
import android.content.res.AssetManager;
import android.os.Bundle;
import android.view.KeyEvent;
import android.view.View;
import android.view.Window;
import java.io.File;
import java.util.ArrayList;
import java.util.List;

/**
 * An activity with no screen: its folders and assets are what the harness gives it, work for
 * the UI thread runs at once, and the activities it starts are kept in `started`. The harness
 * drives its lifecycle; destroy() is the system's end of it: onDestroy, then its window goes.
 */
public class Activity extends Context {
  public static AssetManager testAssets;
  public static File testFolder;
  public final List<Intent> started = new ArrayList<>();
  public boolean finishing;
  /** The activity's window has been taken down (after onDestroy). */
  public boolean windowGone;
  /** What setContentView was given. */
  public View contentView;

  protected void onCreate(Bundle saved) {}

  protected void onStart() {}

  protected void onResume() {}

  protected void onPause() {}

  protected void onStop() {}

  protected void onDestroy() {}

  /** The system ends the activity: onDestroy, then the window goes. */
  public final void destroy() {
    onDestroy();
    windowGone = true;
  }

  public boolean onKeyDown(int keyCode, KeyEvent event) {
    return false;
  }

  public final boolean requestWindowFeature(int feature) {
    return true;
  }

  public Window getWindow() {
    return new Window();
  }

  public void setContentView(View view) {
    contentView = view;
  }

  public final void runOnUiThread(Runnable r) {
    r.run();
  }

  public void finish() {
    finishing = true;
  }

  public boolean isFinishing() {
    return finishing;
  }

  @Override
  public void startActivity(Intent intent) {
    started.add(intent);
  }

  @Override
  public AssetManager getAssets() {
    return testAssets;
  }

  @Override
  public File getFilesDir() {
    return new File(testFolder, "files");
  }

  @Override
  public File getCacheDir() {
    return new File(testFolder, "cache");
  }
}
