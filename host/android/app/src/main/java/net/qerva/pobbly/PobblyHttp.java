package net.qerva.pobbly;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.SocketTimeoutException;
import java.net.URL;
import java.net.URLConnection;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * The game's HTTP client on the Java side. The game asks for a GET, or a POST of a body as
 * application/octet-stream, on its own thread; the transfer runs on a background thread with
 * HttpURLConnection, and its reply goes back through {@link PobblyNative#nativeHttpDone}, which
 * queues it for the game's next frame. The bounds are the desktop client's: 3 s to connect,
 * 10 s in all (sending the body included), a reply body of at most 64 KiB.
 */
final class PobblyHttp {
  static final int CONNECT_TIMEOUT_MS = 3000;
  static final int TOTAL_TIMEOUT_MS = 10000;
  static final int MAX_BODY_BYTES = 64 * 1024;
  static final String POST_TYPE = "application/octet-stream";

  private static final ThreadFactory DAEMONS = r -> {
    Thread t = new Thread(r, "pobbly-http");
    t.setDaemon(true);
    return t;
  };
  private static final ExecutorService WORKERS = Executors.newCachedThreadPool(DAEMONS);
  private static final ScheduledExecutorService DEADLINES = Executors.newSingleThreadScheduledExecutor(DAEMONS);
  private static final Map<Integer, HttpURLConnection> OPEN = new ConcurrentHashMap<>();
  private static final Set<Integer> CANCELLED = ConcurrentHashMap.newKeySet();

  private PobblyHttp() {}

  /** From the game's thread: starts request id. */
  static void get(int id, String url) {
    WORKERS.execute(() -> run(id, url, null));
  }

  /** From the game's thread: starts request id, a POST of body. */
  static void post(int id, String url, byte[] body) {
    WORKERS.execute(() -> run(id, url, body));
  }

  /** From the game's thread: the request's owner has gone, so its transfer ends unanswered. */
  static void cancel(int id) {
    CANCELLED.add(id);
    HttpURLConnection c = OPEN.remove(id);
    if (c != null) c.disconnect();
  }

  private static void run(int id, String address, byte[] post) {
    if (CANCELLED.remove(id)) return;
    HttpURLConnection http = null;
    ScheduledFuture<?> deadline = null;
    AtomicBoolean late = new AtomicBoolean();
    try {
      URLConnection c = new URL(address).openConnection();
      if (!(c instanceof HttpURLConnection)) {
        done(id, false, 0, new byte[0], "the URL is not http:// or https://");
        return;
      }
      http = (HttpURLConnection) c;
      final HttpURLConnection open = http;
      OPEN.put(id, http);
      http.setConnectTimeout(CONNECT_TIMEOUT_MS);
      http.setReadTimeout(TOTAL_TIMEOUT_MS);
      http.setInstanceFollowRedirects(false);
      http.setUseCaches(false);
      // Connect and read time-outs bound each wait; this bounds the whole request.
      deadline = DEADLINES.schedule(() -> {
        late.set(true);
        open.disconnect();
      }, TOTAL_TIMEOUT_MS, TimeUnit.MILLISECONDS);
      if (post != null) {
        http.setRequestMethod("POST");
        http.setDoOutput(true);
        http.setRequestProperty("Content-Type", POST_TYPE);
        http.setFixedLengthStreamingMode(post.length);
        try (OutputStream out = http.getOutputStream()) {
          out.write(post);
        }
      }
      int status = http.getResponseCode();
      InputStream in = status >= 400 ? http.getErrorStream() : http.getInputStream();
      byte[] body = in == null ? new byte[0] : readBounded(in);
      if (body == null) {
        done(id, false, status, new byte[0], "the reply body is over " + MAX_BODY_BYTES + " bytes");
      } else if (status < 200 || status > 299) {
        done(id, false, status, body, "HTTP status " + status);
      } else {
        done(id, true, status, body, "");
      }
    } catch (IOException | RuntimeException e) {
      // The exception's class names the failure; its message may hold the URL, which holds
      // the request's signature, so it is left out.
      boolean timeout = late.get() || e instanceof SocketTimeoutException;
      done(id, false, 0, new byte[0], timeout ? "Timeout was reached" : e.getClass().getSimpleName());
    } finally {
      if (deadline != null) deadline.cancel(false);
      OPEN.remove(id);
      if (http != null) http.disconnect();
    }
  }

  /** The body, or null when it is longer than the bound. */
  private static byte[] readBounded(InputStream in) throws IOException {
    try (InputStream body = in) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] chunk = new byte[8192];
      for (int n; (n = body.read(chunk)) > 0; ) {
        if (out.size() + n > MAX_BODY_BYTES) return null;
        out.write(chunk, 0, n);
      }
      return out.toByteArray();
    }
  }

  private static void done(int id, boolean ok, int status, byte[] body, String error) {
    if (CANCELLED.remove(id)) return;
    PobblyNative.nativeHttpDone(id, ok, status, body, error);
  }
}
