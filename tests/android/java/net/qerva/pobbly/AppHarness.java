package net.qerva.pobbly;

import static net.qerva.pobbly.Checks.check;
import static net.qerva.pobbly.Checks.equal;
import static net.qerva.pobbly.Checks.hmacSha256Hex;

import android.app.Activity;
import android.content.Intent;
import android.content.res.AssetManager;
import android.database.MatrixCursor;
import android.net.Uri;
import android.os.ParcelFileDescriptor;
import android.view.KeyEvent;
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

    check("the back key goes to the game, not to the system", app.onKeyDown(KeyEvent.KEYCODE_BACK, new KeyEvent()),
        "passed on");
    check("and does not finish the activity by itself", !app.finishing, "finishing");

    Checks.finish();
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
