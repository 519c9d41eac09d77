package net.qerva.pobbly;

import static net.qerva.pobbly.Checks.check;
import static net.qerva.pobbly.Checks.equal;
import static net.qerva.pobbly.Checks.hmacSha256Hex;

import android.app.Activity;
import android.app.AlertDialog;
import android.content.Intent;
import android.content.res.AssetManager;
import android.database.MatrixCursor;
import android.net.Uri;
import android.os.ParcelFileDescriptor;
import android.opengl.GLSurfaceView;
import android.view.KeyEvent;
import android.view.WindowManager;
import android.widget.EditText;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.FileNotFoundException;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.util.Arrays;
import javax.imageio.ImageIO;

/**
 * Runs the app's own activity and host class, PobblyMM, on the framework's stand-ins with the
 * app's library (libpobbly.so as the NDK build lists it, loaded by System.loadLibrary as on the
 * phone): its start, its host methods and its sharing through the system's share sheet with the
 * share card and its content provider. Exits non-zero when a check fails.
 *
 * <p>Arguments: the folder holding the asset pack ("pack/"), a scratch folder.
 */
public final class AppHarness {
  public static void main(String[] args) throws IOException, GeneralSecurityException {
    if (args.length != 2) {
      System.err.println("usage: AppHarness <pack root> <scratch folder>");
      System.exit(2);
    }
    File scratch = new File(args[1]);
    deleteTree(scratch);
    scratch.mkdirs();
    Activity.testAssets = new AssetManager(new File(args[0]));
    Activity.testFolder = scratch;

    PobblyMM app = new PobblyMM();  // loads libpobbly through System.loadLibrary, as the phone does
    app.onCreate(null);
    equal("the activity hands the APK's assets to the game", Activity.testAssets, PobblyAssets.assets());
    check("nothing is unpacked at start", !new File(scratch, "files/pack").exists(), "a pack folder");

    String id = PobblyMM.getItem();
    check("getItem: a device identifier of 32 hex characters", HostSigner.isDeviceId(id), id);
    equal("kept for the next start", id, new HostSigner(new File(scratch, "files"), "", () -> 1L).deviceId());
    String time = PobblyMM.getTime();
    check("getTime: Unix seconds", time.matches("[0-9]{10}")
        && Math.abs(Long.parseLong(time) - System.currentTimeMillis() / 1000) < 60, time);
    equal("without a key nothing is signed", "", PobblyMM.getSign());
    equal("nor the upload", "", PobblyMM.setSign("小明", 980));
    equal("a name of null signs nothing", "", PobblyMM.setSign(null, 1));
    final String sha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    equal("nor a proof", "", PobblyMM.proofSign(sha));
    // The key file of the private folder, read at each signature.
    try (FileOutputStream out = new FileOutputStream(new File(scratch, "files/" + HostSigner.SIGN_KEY_FILE))) {
      out.write("k\n".getBytes(StandardCharsets.UTF_8));
    }
    String message = "imei=" + id + "&t=" + time + "&proof=" + sha;
    equal("proofSign: HMAC-SHA256 of the identifier, the time stamp handed out and the proof's hash",
        hmacSha256Hex("k", message), PobblyMM.proofSign(sha));
    equal("a hash of null signs nothing", "", PobblyMM.proofSign(null));
    check("returnObject: the running activity", PobblyMM.returnObject() == app, PobblyMM.returnObject());

    for (String method : new String[] {"ShareFriendS", "ShareQuan"}) {
      app.started.clear();
      if (method.equals("ShareFriendS")) {
        app.ShareFriendS(12345);
      } else {
        app.ShareQuan(12345);
      }
      sharedTheCard(method, app, scratch, 12345);
    }

    ShareCardProvider provider = new ShareCardProvider();
    provider.attachContextForTest(app);
    Uri card = Uri.parse("content://" + ShareCardProvider.AUTHORITY + "/" + ShareCard.fileName(12345));
    try {
      ParcelFileDescriptor fd = provider.openFile(card, "r");
      check("the provider opens the card for reading", fd.stream.read() == 0x89, "not a PNG");
      fd.stream.close();
    } catch (FileNotFoundException e) {
      check("the provider opens the card for reading", false, e);
    }
    MatrixCursor row = (MatrixCursor) provider.query(card, null, null, null, null);
    File cardFile = new File(scratch, "cache/share/" + ShareCard.fileName(12345));
    equal("and names it with its size", ShareCard.fileName(12345) + " " + cardFile.length(),
        row == null || row.rows.isEmpty() ? null : row.rows.get(0)[0] + " " + row.rows.get(0)[1]);
    String[] refused = {
      "content://" + ShareCardProvider.AUTHORITY + "/card-1.png",  // no such card
      "content://" + ShareCardProvider.AUTHORITY + "/..%2Ffiles%2Fdevice-id",
      "content://" + ShareCardProvider.AUTHORITY + "/device-id",
      "content://" + ShareCardProvider.AUTHORITY + "/",
    };
    for (String uri : refused) {
      boolean found;
      try {
        provider.openFile(Uri.parse(uri), "r");
        found = true;
      } catch (FileNotFoundException e) {
        found = false;
      }
      check("the provider serves no other file: " + uri, !found, "served");
    }
    boolean written;
    try {
      provider.openFile(card, "w");
      written = true;
    } catch (FileNotFoundException e) {
      written = false;
    }
    check("nor opens a card for writing", !written, "opened");

    GLSurfaceView view = (GLSurfaceView) app.contentView;
    int queued = view.queued.size();
    check("the back key goes to the game, not to the system", app.onKeyDown(KeyEvent.KEYCODE_BACK, new KeyEvent()),
        "passed on");
    check("and does not finish the activity by itself", !app.finishing, "finishing");
    for (int repeat = 1; repeat <= 3; ++repeat)
      check("a held back key's repeat " + repeat + " is taken", app.onKeyDown(KeyEvent.KEYCODE_BACK, new KeyEvent(repeat)),
          "passed on");
    equal("but only the press reaches the game", queued + 1, view.queued.size());

    queued = view.queued.size();
    app.onStop();
    equal("the activity's stop hands the game's thread its save, and waits for it", queued + 1, view.queued.size());

    nameDialogOverARecreation(app);
    Checks.finish();
  }

  /**
   * The name dialog belongs to its activity: when the system makes the activity again (a
   * keyboard connected, "Don't keep activities"), the old one's dialog goes with it, without
   * the platform's "View not attached to window manager", and the new activity shows it again
   * with the text typed so far; its answers go to the game's thread of the activity on screen.
   */
  private static void nameDialogOverARecreation(PobblyMM first) {
    AlertDialog.SHOWING.clear();
    first.onResume();
    PobblyText.open("", "请输入昵称: ", 10);
    equal("a field taking the focus shows one dialog", 1, AlertDialog.SHOWING.size());
    if (AlertDialog.SHOWING.size() != 1) return;
    AlertDialog old = AlertDialog.SHOWING.get(0);
    EditText field = (EditText) old.view;
    equal("with the field's placeholder", "请输入昵称: ", String.valueOf(field.hint));
    check("and the keyboard up on its field",
        old.getWindow().softInputMode == WindowManager.LayoutParams.SOFT_INPUT_STATE_ALWAYS_VISIBLE && field.focusRequested,
        old.getWindow().softInputMode);
    field.type("小明😀一二三四五六七八九");
    equal("typing stops at ten characters, an emoji one of them", "小明😀一二三四五六七", field.getText().toString());

    first.onPause();
    first.onStop();
    boolean threw = false;
    try {
      first.destroy();
    } catch (RuntimeException e) {
      threw = true;
    }
    check("the activity goes without an error from its dialog", !threw, "threw");
    equal("and its dialog with it", 0, AlertDialog.SHOWING.size());

    PobblyMM second = new PobblyMM();
    second.onCreate(null);
    second.onResume();
    equal("the new activity shows the dialog again", 1, AlertDialog.SHOWING.size());
    if (AlertDialog.SHOWING.size() != 1) return;
    AlertDialog shown = AlertDialog.SHOWING.get(0);
    check("on itself", shown.activity == second && PobblyText.shownOn() == second, shown.activity);
    equal("with the text typed so far", "小明😀一二三四五六七", ((EditText) shown.view).getText().toString());

    GLSurfaceView oldView = (GLSurfaceView) first.contentView;
    GLSurfaceView newView = (GLSurfaceView) second.contentView;
    int oldQueued = oldView.queued.size(), newQueued = newView.queued.size();
    old.press(AlertDialog.BUTTON_POSITIVE);
    equal("the old dialog's OK sends nothing", oldQueued + " " + newQueued, oldView.queued.size() + " " + newView.queued.size());
    shown.press(AlertDialog.BUTTON_POSITIVE);
    equal("the new dialog's OK goes to the game's thread of the activity on screen", oldQueued + " " + (newQueued + 1),
        oldView.queued.size() + " " + newView.queued.size());
    equal("and the dialog is gone", 0, AlertDialog.SHOWING.size());
    second.onPause();
    second.onResume();
    equal("an answered dialog is not shown again", 0, AlertDialog.SHOWING.size());

    PobblyText.open("小明", "请输入昵称: ", 10);
    PobblyText.open("小明", "请输入昵称: ", 10);
    equal("a field taking the focus again replaces the dialog", 1, AlertDialog.SHOWING.size());
    if (AlertDialog.SHOWING.size() != 1) return;
    newQueued = newView.queued.size();
    AlertDialog.SHOWING.get(0).press(AlertDialog.BUTTON_NEGATIVE);
    equal("Cancel closes it and tells the game", "0 " + (newQueued + 1), AlertDialog.SHOWING.size() + " " + newView.queued.size());
    PobblyText.open("", "请输入昵称: ", 10);
    PobblyText.close();
    equal("the field giving the focus up closes the dialog", 0, AlertDialog.SHOWING.size());
    second.onPause();
    second.onResume();
    equal("and it stays closed", 0, AlertDialog.SHOWING.size());
  }

  private static void sharedTheCard(String method, Activity app, File scratch, int score) throws IOException {
    equal(method + ": one activity is started", 1, app.started.size());
    if (app.started.size() != 1) return;
    Intent chooser = app.started.get(0);
    equal(method + ": the system's chooser", Intent.ACTION_CHOOSER, chooser.getAction());
    Object inner = chooser.extras.get(Intent.EXTRA_INTENT);
    check(method + ": around an ACTION_SEND", inner instanceof Intent && ((Intent) inner).getAction().equals(Intent.ACTION_SEND),
        inner);
    if (!(inner instanceof Intent)) return;
    Intent send = (Intent) inner;
    equal(method + ": no one application is named", null, send.getPackage());
    equal(method + ": the share text", PobblyMM.shareText(score), send.extras.get(Intent.EXTRA_TEXT));
    equal(method + ": with the card as a PNG", "image/png", send.getType());
    Uri uri = (Uri) send.extras.get(Intent.EXTRA_STREAM);
    equal(method + ": through the app's provider", "content://net.qerva.pobbly.sharecards/card-" + score + ".png",
        String.valueOf(uri));
    check(method + ": readable by the application picked",
        (send.getFlags() & Intent.FLAG_GRANT_READ_URI_PERMISSION) != 0 && send.getClipData() != null
            && uri != null && uri.equals(send.getClipData().uri),
        send.getFlags());
    File file = new File(scratch, "cache/share/card-" + score + ".png");
    BufferedImage picture = file.isFile() ? ImageIO.read(file) : null;
    check(method + ": the card is a 400 x 280 picture in the cache",
        picture != null && picture.getWidth() == ShareCard.WIDTH && picture.getHeight() == ShareCard.HEIGHT,
        picture == null ? "none" : picture.getWidth() + "x" + picture.getHeight());
    check(method + ": no half-written card is left", !new File(file.getPath() + ".tmp").exists(), "a .tmp file");
    if (picture != null) {
      int[] corner = {picture.getRGB(0, 0), picture.getRGB(200, 140)};
      check(method + ": it is drawn (sky and panel differ)", corner[0] != corner[1], Arrays.toString(corner));
    }
  }

  private static void deleteTree(File f) {
    File[] children = f.listFiles();
    if (children != null) for (File c : children) deleteTree(c);
    f.delete();
  }
}
