package net.qerva.pobbly;

import android.app.Activity;
import android.content.ActivityNotFoundException;
import android.content.ClipData;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.view.KeyEvent;
import android.view.Window;
import android.view.WindowManager;
import java.io.File;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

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

  /** The asset pack's folder among the APK's assets. */
  static final String PACK = "pack";
  /**
   * How long onStop waits for the game's thread to save the game in play. A save is one flush
   * of a few keys; the wait is bounded so that a stalled game thread cannot hold the UI thread
   * near the system's limit for it (5 s).
   */
  static final long SAVE_WAIT_MILLIS = 2000;

  private static volatile PobblyMM current;
  private static volatile HostSigner signer;
  private static volatile boolean gameEnded;

  static {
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

    // The pack is read from the APK's assets in place: nothing is unpacked at start.
    PobblyAssets.init(getAssets());
    File data = getFilesDir();
    signer = new HostSigner(data, BuildConfig.POBBLY_SIGN_KEY, () -> System.currentTimeMillis() / 1000L);
    PobblyNative.nativeConfigure(PACK, data.getPath(), BuildConfig.POBBLY_RANK_SERVER);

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
    // A name dialog the game still wants (this activity may be a new one) is shown again.
    PobblyText.activityShown(this);
  }

  @Override
  protected void onStop() {
    super.onStop();
    // Out of sight, the process may be ended without a word (the system needs the memory, a
    // swipe in the recent apps): a game in play is saved now, as the quit prompt's save keeps
    // it, and goes on unchanged if the player comes back. The game's thread still takes
    // events while its rendering is paused; the wait makes the save durable before onStop
    // returns, after which the process may be gone.
    CountDownLatch saved = new CountDownLatch(1);
    view.queueEvent(() -> {
      try {
        PobblyNative.nativeStop();
      } finally {
        saved.countDown();
      }
    });
    try {
      if (!saved.await(SAVE_WAIT_MILLIS, TimeUnit.MILLISECONDS)) android.util.Log.w("pobbly", "the game was not saved in time");
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  @Override
  public boolean onKeyDown(int keyCode, KeyEvent event) {
    if (keyCode == KeyEvent.KEYCODE_BACK) {
      // The running scene decides what the back key does (a prompt, a scene change, the end).
      // A key held down repeats; only its first press counts, or one hold would open the quit
      // prompt and answer it.
      if (event.getRepeatCount() == 0) view.queueEvent(PobblyNative::nativeBackKey);
      return true;
    }
    return super.onKeyDown(keyCode, event);
  }

  @Override
  protected void onDestroy() {
    // The name dialog belongs to this activity's window: it goes first, while the window is
    // still there (a new activity shows it again).
    PobblyText.activityGone(this);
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

  /** From the render thread, once: the game has ended. */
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

  /** The signature of a game's proof, given the SHA-256 of its bytes in lowercase hex. */
  public static String proofSign(String proofSha256) {
    HostSigner s = signer;
    return s == null || proofSha256 == null ? "" : s.proofSignature(proofSha256);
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

  // The system's share sheet, with the share text and the share card picture; the player picks
  // the application. Without a card (it could not be written) the text goes alone.
  private void share(int score, String title) {
    startActivity(shareIntent(score, title, ShareCard.write(new File(getCacheDir(), ShareCard.FOLDER), score)));
  }

  /** The chooser around an ACTION_SEND of the share text and, when there is one, the card. */
  static Intent shareIntent(int score, String title, File card) {
    Intent send = new Intent(Intent.ACTION_SEND);
    send.putExtra(Intent.EXTRA_TEXT, shareText(score));
    if (card != null) {
      Uri uri = ShareCardProvider.uriFor(card);
      send.setType("image/png");
      send.putExtra(Intent.EXTRA_STREAM, uri);
      // The clip carries the read grant to the application the player picks.
      send.setClipData(ClipData.newRawUri(title, uri));
      send.addFlags(Intent.FLAG_GRANT_READ_URI_PERMISSION);
    } else {
      send.setType("text/plain");
    }
    return Intent.createChooser(send, title);
  }

  @Override
  public void startActivity(Intent intent) {
    try {
      super.startActivity(intent);
    } catch (ActivityNotFoundException e) {
      android.util.Log.w("pobbly", "nothing can share", e);
    }
  }
}
