package net.qerva.pobbly;

import java.io.File;
import java.io.FileOutputStream;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

/**
 * Drives the Android entry points on a desktop JVM the way the app does: load the library,
 * configure it, call the surface entry (then again, as after a lost surface), draw, pause and
 * resume, and check the round trip of every host call through JNI. Also checks that the app's
 * signer answers what the desktop host answers. Exits non-zero when a check fails.
 *
 * <p>Arguments: the library's path, the asset pack's folder, a scratch folder for data.
 */
public final class HostHarness {
  private static int failures;
  private static int checks;

  private static void check(String what, boolean ok, Object detail) {
    ++checks;
    if (ok) {
      System.out.println("ok   " + what);
    } else {
      ++failures;
      System.out.println("FAIL " + what + ": " + detail);
    }
  }

  private static void equal(String what, Object want, Object got) {
    check(what, want == null ? got == null : want.equals(got), "want <" + want + "> got <" + got + ">");
  }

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

  public static void main(String[] args) throws IOException {
    if (args.length != 3) {
      System.err.println("usage: HostHarness <library> <asset pack> <scratch folder>");
      System.exit(2);
    }
    File scratch = new File(args[2]);
    emptyFolder(scratch);
    File data = new File(scratch, "app");
    data.mkdirs();

    System.load(new File(args[0]).getAbsolutePath());
    PobblyNative.nativeConfigure(args[1], data.getPath(), "");
    equal("no application before the first surface", 0, HostProbe.applications());

    surfaceAndFrames();
    hostTexts();
    missingAndFailingMethods();
    sharing();
    http();
    textDialog();
    lostSurface();
    pauseAndResume();
    signerMatchesTheDesktopHost(new File(scratch, "signer"));

    System.out.println(checks + " checks, " + failures + " failed");
    System.exit(failures == 0 ? 0 : 1);
  }

  private static void surfaceAndFrames() {
    PobblyNative.nativeInit(480, 854);
    equal("the first surface entry makes the one application", 1, HostProbe.applications());
    check("a scene runs", HostProbe.runningScene() != 0, "no running scene");
    check("a frame is drawn", PobblyNative.nativeDrawFrame(), "the game ended at once");
    int[] frame = HostProbe.lastFrame();
    check("the frame has the surface's size and a picture",
        frame != null && frame[0] == 480 && frame[1] == 854 && frame[2] > 480 * 854 / 4,
        Arrays.toString(frame));
    // The splash and its cross-fade into the main menu, then a touch on the new-game button
    // (245, 350 in design points; the surface has the design size, rows from the top).
    HostProbe.advance(150);
    PobblyNative.nativeTouch(0, 1, 245, 854 - 350);
    HostProbe.advance(1);
    PobblyNative.nativeTouch(2, 1, 245, 854 - 350);
    HostProbe.advance(1);
    HostProbe.advance(240);  // past the opening countdown: the first board is in play
  }

  private static void hostTexts() {
    PobblyMM.item = "设备-甲乙丙-😀";  // four-byte UTF-8 too, which JNI's modified UTF-8 would mangle
    PobblyMM.time = "1700000123";
    PobblyMM.sign = "签名-3f9a";
    PobblyMM.uploadSign = "上传签名-77";
    HostProbe.setPlayer("小明😀".getBytes(StandardCharsets.UTF_8), 980);
    PobblyMM.calls.clear();
    byte[][] texts = HostProbe.hostTexts();
    check("four host texts come back", texts != null && texts.length == 4, Arrays.deepToString(texts));
    if (texts == null || texts.length != 4) return;
    check("the identifier arrives as its exact UTF-8 bytes",
        Arrays.equals(PobblyMM.item.getBytes(StandardCharsets.UTF_8), texts[0]), text(texts[0]));
    equal("the time stamp arrives", PobblyMM.time, text(texts[1]));
    equal("the query signature arrives, Chinese intact", PobblyMM.sign, text(texts[2]));
    equal("the upload signature arrives", PobblyMM.uploadSign, text(texts[3]));
    equal("the upload signature is asked for the stored name", "小明😀", PobblyMM.setSignName);
    equal("and the best score", 980, PobblyMM.setSignScore);
    equal("each host method is called once, in order",
        List.of("getItem", "getTime", "getSign", "setSign"), PobblyMM.calls);

    PobblyMM.item = "";
    PobblyMM.uploadSign = "";
    texts = HostProbe.hostTexts();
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
    byte[][] texts = HostProbe.hostTexts();  // a pending exception would be thrown here
    check("a host method that throws gives nothing", texts != null && texts[2] == null,
        texts == null ? null : text(texts[2]));
    PobblyMM.signThrows = false;
    texts = HostProbe.hostTexts();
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
    HttpServer server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    List<String> queries = new java.util.concurrent.CopyOnWriteArrayList<>();
    server.createContext("/", exchange -> {
      queries.add(exchange.getRequestURI().getRawQuery());
      String path = exchange.getRequestURI().getPath();
      byte[] body = path.equals("/big") ? new byte[PobblyHttp.MAX_BODY_BYTES + 1]
          : "~~~~~~{\"status\":\"ok\"}".getBytes(StandardCharsets.UTF_8);
      exchange.sendResponseHeaders(path.equals("/missing") ? 404 : 200, body.length);
      try (OutputStream out = exchange.getResponseBody()) {
        out.write(body);
      }
    });
    server.start();
    String base = "http://127.0.0.1:" + server.getAddress().getPort();
    try {
      check("a request is sent", HostProbe.httpGet(base + "/tools/tkxq/setrank.php?name=%E5%B0%8F%20a"), "not sent");
      equal("no reply before a frame takes it", null, HostProbe.httpReply());
      equal("the reply reaches the game's thread in a frame", "ok 200 ~~~~~~{\"status\":\"ok\"}", awaitReply());
      equal("the query arrives as it was encoded", List.of("name=%E5%B0%8F%20a"), queries);
      HostProbe.httpGet(base + "/big");
      equal("a body over 64 KiB is a failure", "failed the reply body is over 65536 bytes", awaitReply());
      HostProbe.httpGet(base + "/missing");
      equal("a 404 is a failure", "failed HTTP status 404", awaitReply());
      HostProbe.httpGet("/tools/tkxq/getrank.php");
      equal("no rank server: a failure at the next frame", "failed the URL is not http:// or https://", awaitReply());
    } catch (InterruptedException e) {
      check("waiting for a reply", false, e);
    } finally {
      server.stop(0);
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
    HostProbe.confirmName();
    equal("confirming the name closes the dialog", List.of("open:|请输入昵称: |10", "close"), PobblyText.calls);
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
    PobblyNative.nativePause();
    check("going to the background pauses the game", HostProbe.paused(), "running");
    PobblyNative.nativeResume();
    check("coming back resumes it", !HostProbe.paused(), "paused");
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
