package net.qerva.pobbly;

import android.app.Activity;
import android.content.Intent;
import android.content.pm.PackageManager;
import android.os.Bundle;
import android.view.KeyEvent;
import android.view.Window;
import android.view.WindowManager;
import java.io.File;
import org.libsdl.app.SDL;

/**
 * The host application: one activity holding the game's GL surface, and the host class the
 * game calls back into ("net/qerva/pobbly/PobblyMM"). The static host methods run on the
 * renderer's thread, called by the game through JNI; they answer from a {@link HostSigner},
 * which makes identifiers, time stamps and signatures as the desktop host does.
 */
public class PobblyMM extends Activity {
  /** The share text, as the desktop host writes it. */
  static String shareText(int score) {
    return "我在 Pobbly 里得了 " + score + " 分，快来挑战我吧！";
  }

  private static final String WECHAT = "com.tencent.mm";

  private static volatile PobblyMM current;
  private static volatile HostSigner signer;
  private static volatile boolean gameEnded;

  static {
    // SDL (sound, pictures, fonts) is its own library: it has a load hook of its own.
    System.loadLibrary("SDL2");
    System.loadLibrary("pobbly");
  }

  private PobblyView view;

  @Override
  protected void onCreate(Bundle saved) {
    super.onCreate(saved);
    requestWindowFeature(Window.FEATURE_NO_TITLE);
    getWindow().setFlags(WindowManager.LayoutParams.FLAG_FULLSCREEN, WindowManager.LayoutParams.FLAG_FULLSCREEN);
    getWindow().addFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
    current = this;

    // SDL's Java side, without SDL's own activity: audio devices and the like.
    SDL.setupJNI();
    SDL.initialize();
    SDL.setContext(this);

    File data = getFilesDir();
    File pack = AssetUnpacker.unpack(this);
    signer = new HostSigner(data, BuildConfig.POBBLY_SIGN_KEY, () -> System.currentTimeMillis() / 1000L);
    PobblyNative.nativeConfigure(pack.getPath(), data.getPath(), BuildConfig.POBBLY_RANK_SERVER);

    view = new PobblyView(this);
    setContentView(view);
  }

  @Override
  protected void onPause() {
    super.onPause();
    view.queueEvent(PobblyNative::nativePause);  // runs before the render thread stops
    view.onPause();
  }

  @Override
  protected void onResume() {
    super.onResume();
    view.onResume();
    view.queueEvent(PobblyNative::nativeResume);
  }

  @Override
  public boolean onKeyDown(int keyCode, KeyEvent event) {
    if (keyCode == KeyEvent.KEYCODE_BACK) {
      // The running scene decides what the back key does (a prompt, a scene change, the end).
      view.queueEvent(PobblyNative::nativeBackKey);
      return true;
    }
    return super.onKeyDown(keyCode, event);
  }

  @Override
  protected void onDestroy() {
    super.onDestroy();
    if (current == this) current = null;
    // The game lives as long as its process: once it has ended, so does the process, so that
    // the next start begins with a new game rather than a surface for an ended one.
    if (gameEnded) System.exit(0);
  }

  /** The activity on screen, or null. */
  static PobblyMM current() {
    return current;
  }

  /** Runs r on the game's thread (the renderer's). */
  void queueOnGame(Runnable r) {
    view.queueEvent(r);
  }

  /** From the render thread: the game has ended. */
  void gameEnded() {
    gameEnded = true;
    runOnUiThread(this::finish);
  }

  // ---- host methods called by the game ----

  public static String getItem() {
    HostSigner s = signer;
    return s == null ? "" : s.deviceId();
  }

  public static String getTime() {
    HostSigner s = signer;
    return s == null ? "" : s.timeStamp();
  }

  public static String getSign() {
    HostSigner s = signer;
    return s == null ? "" : s.querySignature();
  }

  public static String setSign(String name, int score) {
    HostSigner s = signer;
    return s == null || name == null ? "" : s.uploadSignature(name, score);
  }

  /** The object whose ShareFriendS and ShareQuan do the sharing: the running activity. */
  public static Object returnObject() {
    return current;
  }

  public void ShareFriendS(int score) {
    runOnUiThread(() -> share(score, "分享给好友"));
  }

  public void ShareQuan(int score) {
    runOnUiThread(() -> share(score, "分享到朋友圈"));
  }

  // The share text goes to the chat application when it is installed, else to the system's
  // share sheet.
  private void share(int score, String title) {
    Intent send = new Intent(Intent.ACTION_SEND);
    send.setType("text/plain");
    send.putExtra(Intent.EXTRA_TEXT, shareText(score));
    if (isInstalled(WECHAT)) {
      send.setPackage(WECHAT);
      try {
        startActivity(send);
        return;
      } catch (android.content.ActivityNotFoundException e) {
        send.setPackage(null);
      }
    }
    startActivity(Intent.createChooser(send, title));
  }

  private boolean isInstalled(String packageName) {
    try {
      getPackageManager().getPackageInfo(packageName, 0);
      return true;
    } catch (PackageManager.NameNotFoundException e) {
      return false;
    }
  }
}
