package net.qerva.pobbly;

import static net.qerva.pobbly.Checks.check;
import static net.qerva.pobbly.Checks.equal;
import static net.qerva.pobbly.Checks.hmacSha256Hex;

import android.content.res.AssetManager;
import android.graphics.Bitmap;
import android.graphics.BitmapFactory;
import android.graphics.Paint;
import android.database.sqlite.SQLiteDatabase;
import android.graphics.Typeface;
import android.media.MediaPlayer;
import android.media.SoundPool;
import com.sun.net.httpserver.HttpServer;
import java.awt.Font;
import java.awt.FontFormatException;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.zip.DataFormatException;
import java.util.zip.Inflater;
import javax.imageio.ImageIO;

/**
 * Drives the Android entry points on a desktop JVM the way the app does: load the library,
 * configure it, call the surface entry (then again, as after a lost surface), draw, pause and
 * resume, and check the round trip of every host call through JNI. The library reads the pack,
 * decodes pictures, draws text, plays sound and keeps its settings through the app's own Java
 * classes (PobblyAssets, PobblyFonts, PobblySound, PobblySettings) over the framework's
 * stand-ins. Also checks that the app's signer answers what the desktop host answers, and plays
 * a whole game whose proof goes to a rank server on loopback through the app's HTTP client,
 * signed by the app's signer; the proof's bytes are left in the scratch folder as phone.proof
 * for the desktop's reader. Exits non-zero when a check fails.
 *
 * <p>Arguments: the library's path, the folder holding the asset pack ("pack/"), the folder of
 * the other APK assets (the subset font), a scratch folder for data, the system's CJK font
 * file (in the second run, "fallback", a font without Chinese glyphs), and "fallback" for the
 * second run, which also has the back key leave the app from the main menu.
 */
public final class HostHarness {
  private static String text(byte[] bytes) {
    return bytes == null ? null : new String(bytes, StandardCharsets.UTF_8);
  }

  private static void emptyFolder(File dir) {
    File[] files = dir.listFiles();
    if (files != null) for (File f : files) {
      if (f.isDirectory()) emptyFolder(f);
      f.delete();
    }
    dir.mkdirs();
  }

  private static File packRoot;
  private static File settingsFile;
  private static RankServer rank;

  /** The rank server on loopback: every request it got, answered by path. */
  private static final class RankServer {
    static final class Request {
      final String method, path, query, type;
      final byte[] body;

      Request(String method, String path, String query, String type, byte[] body) {
        this.method = method;
        this.path = path;
        this.query = query;
        this.type = type;
        this.body = body;
      }
    }

    final List<Request> requests = new CopyOnWriteArrayList<>();
    final HttpServer server;
    final String base;

    RankServer() throws IOException {
      server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
      server.createContext("/", exchange -> {
        byte[] posted = exchange.getRequestBody().readAllBytes();
        String path = exchange.getRequestURI().getPath();
        requests.add(new Request(exchange.getRequestMethod(), path, exchange.getRequestURI().getRawQuery(),
            exchange.getRequestHeaders().getFirst("Content-Type"), posted));
        byte[] body = path.equals("/big") ? new byte[PobblyHttp.MAX_BODY_BYTES + 1]
            : "~~~~~~{\"status\":\"ok\"}".getBytes(StandardCharsets.UTF_8);
        exchange.sendResponseHeaders(path.equals("/missing") ? 404 : 200, body.length);
        try (OutputStream out = exchange.getResponseBody()) {
          out.write(body);
        }
      });
      server.start();
      base = "http://127.0.0.1:" + server.getAddress().getPort();
    }

    /** The requests to the path, oldest first. */
    List<Request> to(String path) {
      List<Request> out = new ArrayList<>();
      for (Request r : requests) if (r.path.equals(path)) out.add(r);
      return out;
    }

    Request last(String path) {
      List<Request> all = to(path);
      return all.isEmpty() ? null : all.get(all.size() - 1);
    }
  }

  public static void main(String[] args) throws Exception {
    if (args.length != 5 && !(args.length == 6 && args[5].equals("fallback"))) {
      System.err.println("usage: HostHarness <library> <pack root> <apk assets> <scratch folder> <cjk font> [fallback]");
      System.exit(2);
    }
    final boolean fallback = args.length == 6;
    packRoot = new File(args[1]);
    File scratch = new File(args[3]);
    emptyFolder(scratch);
    File data = new File(scratch, "app");
    data.mkdirs();
    settingsFile = new File(data, "settings.db");

    // The APK's assets: the pack's folder and the build's own (the subset font), as Gradle
    // merges its asset folders.
    AssetManager assets = new AssetManager(packRoot, new File(args[2]));
    PobblyAssets.init(assets);
    // The system's font: the CJK font file, or in the fallback run a font of Latin letters only.
    Typeface.systemFont = Font.createFonts(new File(args[4]))[0];

    System.load(new File(args[0]).getAbsolutePath());
    String noSurface = HostProbe.useOffscreenSurface(480, 854);
    check("an offscreen GLES2 context stands in for the surface's", noSurface == null, noSurface);
    if (noSurface != null) System.exit(1);
    // The game's rank server: every rank request and proof of the run goes to it.
    rank = fallback ? null : new RankServer();
    PobblyNative.nativeConfigure("pack", data.getPath(), fallback ? "" : rank.base);
    equal("no application before the first surface", 0, HostProbe.applications());

    if (fallback) {
      fontFallback();
      backKeyLeaves();
    } else {
      surfaceAndFrames(assets);
      pictures();
      text();
      hostTexts();
      missingAndFailingMethods();
      sharing();
      http();
      textDialog();
      lostSurface();
      pauseAndResume();
      settings();
      flushCost();
      savedWhenTheActivityStops();
      signerMatchesTheDesktopHost(new File(scratch, "signer"));
      proofOfAGame(scratch);
      rank.server.stop(0);
    }

    Checks.finish();
  }

  private static void surfaceAndFrames(AssetManager assets) {
    BitmapFactory.DECODED_ON.clear();
    PobblyNative.nativeInit(480, 854);
    equal("the first surface entry makes the one application", 1, HostProbe.applications());
    check("a scene runs", HostProbe.runningScene() != 0, "no running scene");
    equal("the settings live in the Java side's SQLite store", "java", HostProbe.settingsKind());
    check("a frame is drawn", PobblyNative.nativeDrawFrame(), "the game ended at once");
    int[] frame = HostProbe.lastFrame();
    check("the frame has the surface's size and a picture",
        frame != null && frame[0] == 480 && frame[1] == 854 && frame[2] > 480 * 854 / 4,
        Arrays.toString(frame));
    check("the pictures come from the APK's assets", assets.opened > 0, assets.opened);
    check("the first screen's picture is decoded ahead, on a thread of the game's own attached to the VM",
        BitmapFactory.DECODED_ON.contains("pobbly-decode"), BitmapFactory.DECODED_ON);
    check("no file was unpacked beside the app's data", !new File(settingsFile.getParentFile(), "pack").exists(),
        "a pack folder in the app's files");
    // The splash and its cross-fade into the main menu, then a touch on the new-game button
    // (245, 350 in design points; the surface has the design size, rows from the top).
    HostProbe.advance(150);
    MediaPlayer.prepareWaiting();
    check("the main menu's music plays from the assets, looping",
        MediaPlayer.EVENTS.contains("start pack/music/bg.mp3 looping"), MediaPlayer.EVENTS);
    SoundPool.EVENTS.clear();
    PobblyNative.nativeTouch(0, 1, 245, 854 - 350);
    HostProbe.advance(1);
    PobblyNative.nativeTouch(2, 1, 245, 854 - 350);
    HostProbe.advance(1);
    equal("the button's click is loaded and played through SoundPool",
        List.of("load pack/music/click.mp3", "play pack/music/click.mp3"),
        SoundPool.EVENTS.subList(0, Math.min(2, SoundPool.EVENTS.size())));
    SoundPool.EVENTS.clear();
    HostProbe.playEffectAndMusic();
    equal("a second play of it needs no second load", List.of("play pack/music/click.mp3"), SoundPool.EVENTS);
    HostProbe.advance(240);  // past the opening countdown: the first board is in play
    MediaPlayer.prepareWaiting();
    check("the game scene's music replaced the menu's",
        MediaPlayer.EVENTS.contains("stop pack/music/bg.mp3")
            && MediaPlayer.EVENTS.get(MediaPlayer.EVENTS.size() - 1).equals("start pack/music/musicbg.mp3 looping"),
        MediaPlayer.EVENTS);
  }

  /** The engine's decoder gives exactly the pixels ImageIO reads from the file, as RGBA. */
  private static void pictures() throws IOException {
    for (String path : new String[] {"UI/Expression1.png", "button/yihui.png", "UI/M_Qite.png"}) {
      BufferedImage want = ImageIO.read(new File(packRoot, "pack/" + path));
      int[] got = HostProbe.loadImage("pack/" + path);
      if (got == null || got[0] != want.getWidth() || got[1] != want.getHeight()) {
        check("picture " + path + " decodes at its size", false, got == null ? null : got[0] + "x" + got[1]);
        continue;
      }
      int wrong = 0;
      boolean translucent = false;
      for (int y = 0; y < want.getHeight(); ++y) {
        for (int x = 0; x < want.getWidth(); ++x) {
          int argb = want.getRGB(x, y);
          int rgba = (argb << 8) | (argb >>> 24);
          int a = argb >>> 24;
          if (a > 0 && a < 255) translucent = true;
          if (got[2 + y * want.getWidth() + x] != rgba) ++wrong;
        }
      }
      equal("picture " + path + ": every pixel as RGBA, colours not premultiplied", 0, wrong);
      if (path.equals("button/yihui.png")) check("and it has translucent pixels to show that", translucent, path);
    }
    // A picture the game makes but has not drawn yet: its size comes from its header through
    // the assets, and nothing is decoded until it is drawn.
    BufferedImage box = ImageIO.read(new File(packRoot, "pack/UI/shurukuang.png"));
    int decodes = BitmapFactory.DECODED_ON.size();
    int[] size = HostProbe.textureSize("UI/shurukuang.png");
    equal("a texture's size is read from the picture's header in the assets",
        box.getWidth() + "x" + box.getHeight(), size == null ? null : size[0] + "x" + size[1]);
    equal("and the picture waits for its first drawing to be decoded", decodes, BitmapFactory.DECODED_ON.size());
    equal("a missing picture is no picture", null, HostProbe.loadImage("pack/UI/no-such-picture.png"));
    equal("a path out of the assets is none", null, HostProbe.loadImage("pack/../CMakeLists.txt"));
    equal("no bitmap is left unrecycled", 0, Bitmap.live);
  }

  /** Labels draw through Canvas and Paint in the system's CJK font. */
  private static void text() {
    int[] hei = HostProbe.renderText("黑体", 32, "黑体分数");
    check("Chinese text is drawn", hei != null && hei[2] > 100, Arrays.toString(hei));
    check("in white with its coverage in alpha", hei != null && hei[3] == 1, Arrays.toString(hei));
    check("one line high and about four characters wide",
        hei != null && hei[1] >= 32 && hei[1] < 64 && hei[0] >= 4 * 24 && hei[0] <= 4 * 40, Arrays.toString(hei));
    int[] two = HostProbe.renderText("黑体", 32, "黑体\n分数分数");
    check("two lines stack one line height apart, as wide as the widest",
        hei != null && two != null && two[1] == 2 * hei[1] && two[0] == hei[0], Arrays.toString(two));
    equal("\"黑体\" is the system's font, which has the Chinese glyphs", "sans-serif", PobblyFonts.cjk().origin);
    Paint system = new Paint();
    system.setTypeface(Typeface.SANS_SERIF);
    check("the platform's hasGlyph: one character the font has is a glyph", system.hasGlyph("黑"), "no glyph");
    check("but four characters are no one glyph, so the font is probed a character at a time",
        !system.hasGlyph(PobblyFonts.CJK_PROBE) && PobblyFonts.hasEveryGlyph(Typeface.SANS_SERIF, PobblyFonts.CJK_PROBE),
        "hasGlyph of the whole probe");
    int[] unknown = HostProbe.renderText("Marker Felt", 20, "分数 123");
    check("a font the phone does not have draws in the CJK font", unknown != null && unknown[2] > 0,
        Arrays.toString(unknown));
    equal("nothing to draw is no picture", null, HostProbe.renderText("黑体", 20, ""));
  }

  private static void hostTexts() {
    PobblyMM.item = "设备-甲乙丙-😀";  // four-byte UTF-8 too, which JNI's modified UTF-8 would mangle
    PobblyMM.time = "1700000123";
    PobblyMM.sign = "签名-3f9a";
    PobblyMM.uploadSign = "上传签名-77";
    PobblyMM.proofSign = "证明签名-9c";
    HostProbe.setPlayer("小明😀".getBytes(StandardCharsets.UTF_8), 980);
    PobblyMM.calls.clear();
    final String sha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    byte[][] texts = HostProbe.hostTexts(sha);
    check("five host texts come back", texts != null && texts.length == 5, Arrays.deepToString(texts));
    if (texts == null || texts.length != 5) return;
    check("the identifier arrives as its exact UTF-8 bytes",
        Arrays.equals(PobblyMM.item.getBytes(StandardCharsets.UTF_8), texts[0]), text(texts[0]));
    equal("the time stamp arrives", PobblyMM.time, text(texts[1]));
    equal("the query signature arrives, Chinese intact", PobblyMM.sign, text(texts[2]));
    equal("the upload signature arrives", PobblyMM.uploadSign, text(texts[3]));
    equal("the upload signature is asked for the stored name", "小明😀", PobblyMM.setSignName);
    equal("and the best score", 980, PobblyMM.setSignScore);
    equal("the proof's signature arrives", PobblyMM.proofSign, text(texts[4]));
    equal("it is asked for the proof's hash as the game gave it", sha, PobblyMM.proofSignSha);
    equal("each host method is called once, in order",
        List.of("getItem", "getTime", "getSign", "setSign", "proofSign"), PobblyMM.calls);

    PobblyMM.item = "";
    PobblyMM.uploadSign = "";
    texts = HostProbe.hostTexts(sha);
    check("an empty identifier comes back as nothing", texts != null && texts[0] == null,
        texts == null ? null : text(texts[0]));
    check("an empty signature comes back as nothing", texts != null && texts[3] == null,
        texts == null ? null : text(texts[3]));
    equal("the other texts are unaffected", "1700000123", texts == null ? null : text(texts[1]));
  }

  private static void missingAndFailingMethods() {
    final String host = "net/qerva/pobbly/PobblyMM";
    final String str = "()Ljava/lang/String;";
    check("the host method is found", HostProbe.hasStatic(host, "getTime", str), "not found");
    check("a dotted class name finds the same class",
        HostProbe.hasStatic("net.qerva.pobbly/PobblyMM", "getTime", str)
            && HostProbe.hasStatic("net.qerva.pobbly.PobblyMM", "returnObject", "()Ljava/lang/Object;"),
        "not found");
    String[][] missing = {
      {host, "getImei", str},  // no such method
      {host, "getItem", "()I"},  // another signature
      {host, "ShareQuan", "(I)V"},  // an instance method looked up as static
      {"net/qerva/pobbly/NoSuchHost", "getItem", str},  // no such class
      {host, "getItem", "(("},  // not a signature
    };
    for (String[] m : missing) {
      check("missing: " + String.join(" ", m), !HostProbe.hasStatic(m[0], m[1], m[2]), "found");
      check("calling it gives nothing", HostProbe.callStaticText(m[0], m[1], m[2]) == null, "a value");
    }

    PobblyMM.shares.clear();
    PobblyMM.calls.clear();
    HostProbe.misfitCalls();
    equal("calls that do not fit their method reach nothing", List.of(), PobblyMM.shares);
    equal("not even a static one", List.of("returnObject"), PobblyMM.calls);

    PobblyMM.sign = "签名-3f9a";
    PobblyMM.signThrows = true;
    byte[][] texts = HostProbe.hostTexts("");  // a pending exception would be thrown here
    check("a host method that throws gives nothing", texts != null && texts[2] == null,
        texts == null ? null : text(texts[2]));
    PobblyMM.signThrows = false;
    texts = HostProbe.hostTexts("");
    equal("and the next call works again", "签名-3f9a", texts == null ? null : text(texts[2]));
  }

  private static void sharing() {
    PobblyMM.shares.clear();
    HostProbe.share(12345);
    equal("both share methods receive the final score",
        List.of("ShareFriendS:12345", "ShareQuan:12345"), PobblyMM.shares);
    PobblyMM.shares.clear();
    HostProbe.share(0);
    equal("a score of 0 is shared to the moments feed only", List.of("ShareQuan:0"), PobblyMM.shares);
    PobblyMM.shares.clear();
    HostProbe.share(-7);
    equal("a negative score is passed as it is", List.of("ShareFriendS:-7", "ShareQuan:-7"), PobblyMM.shares);
  }

  /** Pumps frames until the probe's request has its reply, or 5 s have passed. */
  private static String awaitReply() throws InterruptedException {
    long end = System.currentTimeMillis() + 5000;
    String reply;
    while ((reply = HostProbe.httpReply()) == null && System.currentTimeMillis() < end) {
      HostProbe.advance(1);
      Thread.sleep(2);
    }
    return reply;
  }

  private static void http() throws IOException {
    final String base = rank.base;
    final String ok = "ok 200 ~~~~~~{\"status\":\"ok\"}";
    // Every byte value, NUL and those above 0x7f among them.
    byte[] posted = new byte[3000];
    for (int i = 0; i < posted.length; ++i) posted[i] = (byte) (i * 7 + 1);
    try {
      check("a request is sent", HostProbe.httpSend(base + "/tools/tkxq/setrank.php?name=%E5%B0%8F%20a", null),
          "not sent");
      equal("no reply before a frame takes it", null, HostProbe.httpReply());
      equal("the reply reaches the game's thread in a frame", ok, awaitReply());
      RankServer.Request get = rank.last("/tools/tkxq/setrank.php");
      equal("the query arrives as it was encoded", "name=%E5%B0%8F%20a", get == null ? null : get.query);
      equal("a request without a body is a GET with none", "GET 0",
          get == null ? null : get.method + " " + get.body.length);

      check("a request with a body is sent", HostProbe.httpSend(base + "/api/proof?imei=a&t=1", posted), "not sent");
      equal("its reply reaches the game's thread in a frame", ok, awaitReply());
      RankServer.Request post = rank.last("/api/proof");
      equal("it is a POST of application/octet-stream", "POST application/octet-stream",
          post == null ? null : post.method + " " + post.type);
      check("of the body's bytes exactly", post != null && Arrays.equals(posted, post.body),
          post == null ? null : post.body.length + " bytes");
      equal("with its query", "imei=a&t=1", post == null ? null : post.query);
      HostProbe.httpSend(base + "/missing", posted);
      equal("a POST answered 404 is a failure", "failed HTTP status 404", awaitReply());
      HostProbe.httpSend(base + "/big", posted);
      equal("so is a POST's reply over 64 KiB", "failed the reply body is over 65536 bytes", awaitReply());
      int closed;
      try (ServerSocket s = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
        closed = s.getLocalPort();
      }
      HostProbe.httpSend("http://127.0.0.1:" + closed + "/api/proof", posted);
      equal("a POST that finds no server fails at the next frames", "failed ConnectException", awaitReply());

      HostProbe.httpSend(base + "/big", null);
      equal("a body over 64 KiB is a failure", "failed the reply body is over 65536 bytes", awaitReply());
      HostProbe.httpSend(base + "/missing", null);
      equal("a 404 is a failure", "failed HTTP status 404", awaitReply());
      HostProbe.httpSend("/tools/tkxq/getrank.php", null);
      equal("no rank server: a failure at the next frame", "failed the URL is not http:// or https://", awaitReply());
      HostProbe.httpSend("/api/proof", posted);
      equal("nor for a POST", "failed the URL is not http:// or https://", awaitReply());
    } catch (InterruptedException e) {
      check("waiting for a reply", false, e);
    }
  }

  /**
   * A whole game on the phone's code, a tap on a board cell every half second until its end: its
   * proof goes to the rank server as one POST through the app's HTTP client, signed by the app's
   * signer over the
   * SHA-256 of the bytes posted (checked here with the JDK's own SHA-256 and HMAC), zlib data of
   * the proof's binary form. The bytes are kept as phone.proof in the scratch folder, where the
   * desktop's reader plays them again (AndroidHost.PhoneProofPlaysToItsEnd).
   */
  private static void proofOfAGame(File scratch) throws Exception {
    File signerDir = new File(scratch, "proof-signer");
    signerDir.mkdirs();
    HostSigner signer = new HostSigner(signerDir, "k", () -> System.currentTimeMillis() / 1000L);
    PobblyMM.signer = signer;
    PobblyMM.calls.clear();
    final int before = rank.to("/api/proof").size();
    HostProbe.startPlainGame();
    long end = System.currentTimeMillis() + 120_000;
    int frames = 0;
    int taps = 0;
    while (rank.to("/api/proof").size() == before && frames < 60 * 60 * 30 && System.currentTimeMillis() < end) {
      // Cell (c, r) of the board in play is at (55 + 53c, 257 + 53r) in design points. Once the
      // game is over the result panel lies there, whose buttons a tap would press.
      if (!HostProbe.gameOver()) {
        tap(55 + 53 * (taps % 8), 257 + 53 * ((taps / 8) % 5));
        ++taps;
      }
      HostProbe.advance(28);
      frames += 30;
    }
    PobblyMM.signer = null;
    check("the game ends", HostProbe.gameOver(), frames + " frames, " + taps + " taps");
    List<RankServer.Request> proofs = rank.to("/api/proof");
    equal("its proof is posted once", before + 1, proofs.size());
    if (proofs.size() != before + 1) return;
    RankServer.Request proof = proofs.get(before);
    System.out.printf("a game of %d frames and %d taps: a proof of %d bytes%n", frames, taps, proof.body.length);
    equal("as application/octet-stream", "POST application/octet-stream", proof.method + " " + proof.type);

    Map<String, String> query = new HashMap<>();
    for (String pair : proof.query.split("&")) {
      int eq = pair.indexOf('=');
      if (eq > 0) query.put(pair.substring(0, eq), pair.substring(eq + 1));
    }
    equal("the query names the device", signer.deviceId(), query.get("imei"));
    String t = query.getOrDefault("t", "");
    check("and the time stamp", t.matches("[0-9]{10}"), t);
    String sha = HostSigner.toHex(MessageDigest.getInstance("SHA-256").digest(proof.body));
    equal("proofSign is asked for the SHA-256 of the bytes posted", sha, PobblyMM.proofSignSha);
    String message = "imei=" + signer.deviceId() + "&t=" + t + "&proof=" + sha;
    equal("the signature is the HMAC of the identifier, the time stamp and that hash",
        hmacSha256Hex("k", message), query.get("sign"));

    Inflater inflater = new Inflater();
    inflater.setInput(proof.body);
    byte[] raw = new byte[1 << 20];
    int n;
    try {
      n = inflater.inflate(raw);
    } catch (DataFormatException e) {
      n = -1;
    }
    // The binary form starts with its tag, "PBP", and its version.
    check("the body is whole zlib data of the proof's binary form", n >= 4 && inflater.finished()
        && new String(raw, 0, 3, StandardCharsets.US_ASCII).equals("PBP"), n);
    inflater.end();
    try (FileOutputStream out = new FileOutputStream(new File(scratch, "phone.proof"))) {
      out.write(proof.body);
    }
  }

  private static void textDialog() {
    PobblyText.calls.clear();
    HostProbe.openNameEntry();
    equal("the name field opens the platform's dialog with its placeholder and limit",
        List.of("open:|请输入昵称: |10"), PobblyText.calls);
    PobblyNative.nativeTextEntered("一二三四五六七八九十十一");
    HostProbe.advance(1);
    equal("the dialog's text reaches the field within its ten characters", "一二三四五六七八九十",
        text(HostProbe.nameFieldText()));
    equal("and the field stops editing, the dialog answered", List.of("open:|请输入昵称: |10", "close"), PobblyText.calls);
    // The name box's field at (240, 507) in design points.
    PobblyText.calls.clear();
    tap(240, 507);
    equal("a tap on the field opens the dialog again with its text", List.of("open:一二三四五六七八九十|请输入昵称: |10"),
        PobblyText.calls);
    PobblyNative.nativeTextCancelled();
    HostProbe.advance(1);
    equal("its Cancel ends the editing", List.of("open:一二三四五六七八九十|请输入昵称: |10", "close"), PobblyText.calls);
    equal("and the field keeps its text", "一二三四五六七八九十", text(HostProbe.nameFieldText()));
    tap(240, 507);
    equal("a tap opens it once more", 3, PobblyText.calls.size());
    HostProbe.confirmName();
    equal("confirming the name closes the dialog", "close", PobblyText.calls.get(PobblyText.calls.size() - 1));
    equal("and the field is gone", null, text(HostProbe.nameFieldText()));
  }

  private static void lostSurface() {
    long scene = HostProbe.runningScene();
    equal("no foreground event before the surface is lost", 0, HostProbe.posted("event_come_to_foreground"));
    PobblyNative.nativeInit(480, 854);
    equal("the surface entry ran twice", 2, HostProbe.surfaces());
    equal("the second surface entry makes no second application", 1, HostProbe.applications());
    equal("the running scene stays", scene, HostProbe.runningScene());
    equal("it posts event_come_to_foreground once", 1, HostProbe.posted("event_come_to_foreground"));
    PobblyNative.nativeDrawFrame();
    int[] frame = HostProbe.lastFrame();
    check("the new surface is drawn with the textures loaded again",
        frame != null && frame[2] > 480 * 854 / 4, Arrays.toString(frame));
  }

  private static void pauseAndResume() {
    // The switches as the player left them decide what coming back does to the sound.
    Object[][] cases = {
      // sound on, music on, what the players hear of it
      {true, true, List.of("autoResume"), List.of("pause pack/music/musicbg.mp3", "resume pack/music/musicbg.mp3 looping")},
      {false, true, List.of("stopped"), List.of("pause pack/music/musicbg.mp3", "resume pack/music/musicbg.mp3 looping")},
      {true, false, List.of("autoResume"), List.of("pause pack/music/musicbg.mp3", "stop pack/music/musicbg.mp3")},
    };
    for (Object[] c : cases) {
      boolean sound = (Boolean) c[0], music = (Boolean) c[1];
      HostProbe.setBool("SoundisOpen", sound);
      HostProbe.setBool("MusicisOpen", music);
      HostProbe.playEffectAndMusic();
      MediaPlayer.prepareWaiting();
      SoundPool.EVENTS.clear();
      MediaPlayer.EVENTS.clear();
      PobblyNative.nativePause();
      check("going to the background pauses the game", HostProbe.paused(), "running");
      PobblyNative.nativeResume();
      check("coming back resumes it", !HostProbe.paused(), "paused");
      List<String> effects = new ArrayList<>(SoundPool.EVENTS);
      // Every stream still sounding is stopped, however many there are.
      if (!effects.isEmpty() && effects.stream().allMatch(e -> e.startsWith("stop "))) effects = List.of("stopped");
      String what = "sound " + (sound ? "on" : "off") + ", music " + (music ? "on" : "off") + ": ";
      equal(what + "effects after coming back", c[2], effects);
      equal(what + "music after coming back", c[3], MediaPlayer.EVENTS);
    }
    MediaPlayer.EVENTS.clear();
    PobblyNative.nativePause();
    PobblyNative.nativeResume();
    equal("stopped music stays stopped over the next pause and return", List.of(), MediaPlayer.EVENTS);
    HostProbe.setBool("SoundisOpen", true);
    HostProbe.setBool("MusicisOpen", true);

    // The music is prepared off the game's thread: going to the background before it is ready
    // keeps it from starting there, and coming back starts it.
    HostProbe.playEffectAndMusic();
    MediaPlayer.EVENTS.clear();
    PobblyNative.nativePause();
    MediaPlayer.prepareWaiting();
    equal("music made ready in the background does not start there", List.of(), MediaPlayer.EVENTS);
    PobblyNative.nativeResume();
    equal("it starts on coming back", List.of("start pack/music/musicbg.mp3 looping"), MediaPlayer.EVENTS);
    MediaPlayer.EVENTS.clear();
    HostProbe.playEffectAndMusic();
    HostProbe.playEffectAndMusic();  // the first track is stopped while it is still being prepared
    MediaPlayer.prepareWaiting();
    equal("a track replaced while it was being prepared never starts (the one playing stops, the last starts)",
        List.of("stop pack/music/musicbg.mp3", "start pack/music/musicbg.mp3 looping"), MediaPlayer.EVENTS);

    // An effect asked for while effects are paused is not played, loaded or not.
    SoundPool.EVENTS.clear();
    HostProbe.clickWithEffectsPaused(true);
    equal("a loaded effect is not played while effects are paused", List.of("autoPause"), SoundPool.EVENTS);
    SoundPool.EVENTS.clear();
    HostProbe.clickWithEffectsPaused(false);
    equal("and plays once they are resumed", List.of("autoResume", "play pack/music/click.mp3"), SoundPool.EVENTS);
  }

  /** The value of a key in the settings file, read by a second connection, or null. */
  private static String onDisk(String key) throws Exception {
    try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + settingsFile.getPath());
        java.sql.PreparedStatement s = c.prepareStatement("SELECT value FROM settings WHERE key = ?")) {
      s.setString(1, key);
      try (ResultSet r = s.executeQuery()) {
        return r.next() ? r.getString(1) : null;
      }
    }
  }

  /**
   * The activity stops with a game in play (Home, the recent apps): the game is saved on disk
   * with the points and coins its tickers still owed, as the quit prompt's save keeps it, so a
   * process the system ends there continues it; the game that goes on when the player comes
   * back still owes them and credits them as before.
   */
  private static void savedWhenTheActivityStops() throws Exception {
    HostProbe.startPlainGame();
    HostProbe.advance(240);  // the countdown and the board's arrival
    int[] counts = HostProbe.gameCounts();
    for (int taps = 0; taps < 72 && counts != null && counts[1] == 0; ++taps) {
      tap(55 + 53 * (taps % 8), 257 + 53 * ((taps / 8) % 9));
      counts = HostProbe.gameCounts();
    }
    check("a pop leaves points for the ticker to credit", counts != null && counts[1] > 0 && counts[0] == 2,
        Arrays.toString(counts));
    if (counts == null || counts[1] == 0) return;
    String board = HostProbe.gameArchive();
    PobblyNative.nativePause();
    check("the stop saves the game in play", PobblyNative.nativeStop(), "nothing saved");
    equal("on disk: the game is kept", "1", onDisk("CunDang"));
    equal("on disk: its board", board, onDisk("Archive"));
    equal("on disk: the score with the points still owed", String.valueOf(counts[3] + counts[1] / 100 * 100),
        onDisk("Dangqian"));
    // Coins come only with big groups; a key never written reads as the balance the game shows.
    String coinsOnDisk = onDisk("Jinb");
    equal("on disk: the coins with those still owed", String.valueOf(counts[4] + counts[2]),
        coinsOnDisk == null && counts[2] == 0 ? String.valueOf(counts[4]) : coinsOnDisk);
    String[] fresh = HostProbe.storedRows();
    check("a process started afresh finds the game to continue",
        fresh != null && String.join(" ", fresh).contains("i CunDang 1"), Arrays.toString(fresh));
    equal("the game in play is as it was", Arrays.toString(counts), Arrays.toString(HostProbe.gameCounts()));
    equal("and its board", board, HostProbe.gameArchive());

    PobblyNative.nativeResume();
    // The score ticker credits 100 points a frame, so a big first pop takes more frames than a
    // small one: step until nothing is owed (a board far from full cannot end meanwhile).
    int[] after = HostProbe.gameCounts();
    for (int frames = 0; frames < 1200 && after != null && (after[1] != 0 || after[2] != 0); ++frames) {
      HostProbe.advance(1);
      after = HostProbe.gameCounts();
    }
    check("coming back, the game goes on and its tickers credit what they owed",
        after != null && (after[0] == 2 || after[0] == 4) && after[1] == 0 && after[2] == 0, Arrays.toString(after));
    equal("to the score the save holds", onDisk("Dangqian"), after == null ? null : String.valueOf(after[3]));
    equal("and the coins", String.valueOf(counts[4] + counts[2]), after == null ? null : String.valueOf(after[4]));
  }

  /** Rows of the settings table read by a second connection, as another process would. */
  private static List<String> rowsOnDisk() throws Exception {
    List<String> rows = new ArrayList<>();
    try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + settingsFile.getPath());
        Statement s = c.createStatement();
        ResultSet r = s.executeQuery("SELECT type, key, value FROM settings WHERE key IN ('Name', 'maxNum', 'SoundisOpen') ORDER BY key")) {
      while (r.next()) rows.add(r.getString(1) + " " + r.getString(2) + " " + r.getString(3));
    }
    return rows;
  }

  private static void settings() throws Exception {
    HostProbe.setPlayer("小明😀".getBytes(StandardCharsets.UTF_8), 980);
    PobblyNative.nativePause();  // going to the background flushes
    PobblyNative.nativeResume();
    equal("a flush is committed where another connection reads it",
        List.of("s Name 小明😀", "b SoundisOpen 1", "i maxNum 980"), rowsOnDisk());
    try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + settingsFile.getPath());
        Statement s = c.createStatement();
        ResultSet r = s.executeQuery("PRAGMA journal_mode")) {
      equal("the database is in WAL mode", "wal", r.next() ? r.getString(1) : null);
    }
    String[] stored = HostProbe.storedRows();
    List<String> keys = new ArrayList<>();
    if (stored != null) for (int i = 0; i + 2 < stored.length; i += 3) keys.add(stored[i] + " " + stored[i + 1] + " " + stored[i + 2]);
    check("a store opened afresh reads every key with its type",
        keys.contains("s Name 小明😀") && keys.contains("i maxNum 980") && keys.contains("b MusicisOpen 1"), keys);

    // Another connection holds the write lock: the flush fails and keeps its keys, and the
    // next flush after the lock goes commits them.
    try (Connection holder = DriverManager.getConnection("jdbc:sqlite:" + settingsFile.getPath());
        Statement s = holder.createStatement()) {
      s.execute("BEGIN EXCLUSIVE");
      HostProbe.setInt("maxNum", 1234);
      equal("a flush that cannot commit keeps its key for the next", 1, HostProbe.flush());
      s.execute("ROLLBACK");
    }
    check("and nothing of it was written", rowsOnDisk().contains("i maxNum 980"), rowsOnDisk());
    equal("the next flush commits it", 0, HostProbe.flush());
    check("where another connection reads it", rowsOnDisk().contains("i maxNum 1234"), rowsOnDisk());
  }

  /**
   * What a flush costs around SQLite's own work: the native store's flush, the JNI call, the
   * string array and Java's commit loop, measured as the flush's whole time less the time the
   * database spent in its transactions (which depends on the disk's sync, not on the bridge).
   */
  private static void flushCost() {
    final int rounds = 300;
    for (int keys : new int[] {1, 5, 20}) {
      HostProbe.timeFlushes(20, keys);  // warm up: JIT, statement caches
      SQLiteDatabase.nanosInside = 0;
      long total = HostProbe.timeFlushes(rounds, keys);
      long inside = SQLiteDatabase.nanosInside;
      System.out.printf("flush of %d key(s): %.1f us a flush, %.1f us of it in SQLite, %.1f us around it%n",
          keys, total / 1000.0 / rounds, inside / 1000.0 / rounds, (total - inside) / 1000.0 / rounds);
      check("flushes of " + keys + " key(s) reached SQLite", inside > 0 && total > inside, total + " " + inside);
    }
  }

  /** A system font without Chinese glyphs: "黑体" falls back to the packaged subset. */
  private static void fontFallback() {
    PobblyNative.nativeInit(480, 854);
    int[] hei = HostProbe.renderText("黑体", 32, "黑体分数");
    equal("without Chinese in the system's font, the packaged subset serves", "asset:fonts/hei-subset.ttf",
        PobblyFonts.cjk().origin);
    check("and draws the text", hei != null && hei[2] > 100 && hei[3] == 1, Arrays.toString(hei));
  }

  /** Touches a design point (origin bottom left) on the 480 x 854 surface. */
  private static void tap(double x, double y) {
    PobblyNative.nativeTouch(0, 1, (float) x, (float) (854 - y));
    HostProbe.advance(1);
    PobblyNative.nativeTouch(2, 1, (float) x, (float) (854 - y));
    HostProbe.advance(1);
  }

  /** From the main menu, the back key's exit box: stay keeps the app, leave ends it. */
  private static void backKeyLeaves() throws IOException {
    HostProbe.advance(150);  // the splash and its cross-fade into the main menu
    BufferedImage box = ImageIO.read(new File(packRoot, "pack/UI/M_Qite.png"));
    // The open box: centred at (240, 400), scale 1.2; its buttons at (120, 65) and (270, 65)
    // of its own coordinates.
    double scale = 1.2;
    double stayX = 240 + (120 - box.getWidth() / 2.0) * scale, leaveX = 240 + (270 - box.getWidth() / 2.0) * scale;
    double buttonY = 400 + (65 - box.getHeight() / 2.0) * scale;
    PobblyNative.nativeBackKey();
    HostProbe.advance(40);
    tap(stayX, buttonY);
    HostProbe.advance(40);
    check("the stay button keeps the app", PobblyNative.nativeDrawFrame(), "the app ended");
    PobblyNative.nativeBackKey();
    HostProbe.advance(40);
    tap(leaveX, buttonY);
    HostProbe.advance(5);
    check("the leave button ends the app: the render loop says so", !PobblyNative.nativeDrawFrame(),
        "the app runs on");
    int[] frame = HostProbe.lastFrame();
    check("and the frame the view swaps then is black, not what the buffer held",
        frame != null && frame[0] == 480 && frame[2] == 0, Arrays.toString(frame));
  }

  private static void signerMatchesTheDesktopHost(File dir) throws IOException {
    dir.mkdirs();
    try (FileOutputStream out = new FileOutputStream(new File(dir, HostSigner.DEVICE_ID_FILE))) {
      out.write("0123456789abcdef0123456789abcdef\n".getBytes(StandardCharsets.UTF_8));
    }
    // The desktop host's documented example: key "k", that identifier, time 1700000123.
    HostSigner signer = new HostSigner(dir, "k", () -> 1700000123L);
    equal("signer: the stored identifier", "0123456789abcdef0123456789abcdef", signer.deviceId());
    equal("signer: the time stamp", "1700000123", signer.timeStamp());
    equal("signer: the rank query's signature",
        "6a75f0ff8f41e3d8e809d737a2b723f59a9a4fc16ce0963081d7ff581767868b", signer.querySignature());
    equal("signer: the score upload's signature, the name as UTF-8",
        "36010fee62acd5cd79e37199bba426f38939bebf26a5308ce08ca5216d5c26a9",
        signer.uploadSignature("小明", 980));

    final String query = "6a75f0ff8f41e3d8e809d737a2b723f59a9a4fc16ce0963081d7ff581767868b";
    equal("signer: before any time stamp the current time is signed", query,
        new HostSigner(dir, "k", () -> 1700000123L).querySignature());
    long[] now = {1700000123L};
    HostSigner ticking = new HostSigner(dir, "k", () -> now[0]);
    ticking.timeStamp();
    now[0] += 5;
    equal("signer: the signature covers the time stamp handed out, not the time of signing",
        query, ticking.querySignature());

    equal("signer: without a key nothing is signed", "", new HostSigner(dir, "", () -> 1L).querySignature());
    try (FileOutputStream out = new FileOutputStream(new File(dir, HostSigner.SIGN_KEY_FILE))) {
      out.write("k\n".getBytes(StandardCharsets.UTF_8));
    }
    HostSigner fromFile = new HostSigner(dir, "", () -> 1700000123L);
    fromFile.timeStamp();
    equal("signer: the key file serves when the configuration has none",
        "6a75f0ff8f41e3d8e809d737a2b723f59a9a4fc16ce0963081d7ff581767868b", fromFile.querySignature());

    File fresh = new File(dir, "fresh");
    fresh.mkdirs();
    String made = new HostSigner(fresh, "", () -> 1L).deviceId();
    check("signer: a new identifier is 32 lowercase hex characters", HostSigner.isDeviceId(made), made);
    equal("signer: and is kept for the next start", made, new HostSigner(fresh, "", () -> 1L).deviceId());
    try (FileOutputStream out = new FileOutputStream(new File(fresh, HostSigner.DEVICE_ID_FILE))) {
      out.write("not an identifier".getBytes(StandardCharsets.UTF_8));
    }
    String replaced = new HostSigner(fresh, "", () -> 1L).deviceId();
    check("signer: a file without an identifier is replaced",
        HostSigner.isDeviceId(replaced) && !replaced.equals(made), replaced);
  }
}
