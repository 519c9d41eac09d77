package net.qerva.pobbly;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.util.function.LongSupplier;
import javax.crypto.Mac;
import javax.crypto.SecretKey;

/**
 * What the host methods answer: the device identifier, the time stamp and the rank requests'
 * signatures, made exactly as the desktop host makes them (host/desktop/window/desktop_host.cpp), so
 * one rank server checks both. Plain Java, so it runs on a desktop JVM as on the phone.
 *
 * <ul>
 *   <li>identifier: 32 lowercase hex characters from 16 random bytes, made once and kept in
 *       the file "device-id" of the app's private folder; a file without one is replaced;
 *   <li>time stamp: Unix seconds in decimal, remembered as the time of the request being
 *       built;
 *   <li>signatures: lowercase hex HMAC-SHA256 of "imei=&lt;id&gt;&amp;t=&lt;t&gt;" (rank query),
 *       "imei=&lt;id&gt;&amp;score=&lt;score&gt;&amp;name=&lt;name&gt;&amp;t=&lt;t&gt;" (score upload, the name as
 *       its UTF-8 bytes) and "imei=&lt;id&gt;&amp;t=&lt;t&gt;&amp;proof=&lt;sha&gt;" (a game's proof, sha
 *       being the lowercase hex SHA-256 of the proof's bytes, which the game hands over), where
 *       t is the last time stamp handed out (or now before any); "" without a key.
 * </ul>
 *
 * The key comes from the app's configuration (the builder's BuildConfig.POBBLY_SIGN_KEY), else
 * from the file "sign-key" of the private folder; it is never part of the code.
 */
public final class HostSigner {
  static final String DEVICE_ID_FILE = "device-id";
  static final String SIGN_KEY_FILE = "sign-key";
  private static final int DEVICE_ID_BYTES = 16;

  private final File dataDir;
  private final String configuredKey;
  private final LongSupplier nowSeconds;
  private String deviceId = "";
  private String lastTime;

  public HostSigner(File dataDir, String configuredKey, LongSupplier nowSeconds) {
    this.dataDir = dataDir;
    this.configuredKey = configuredKey == null ? "" : configuredKey;
    this.nowSeconds = nowSeconds;
  }

  public synchronized String deviceId() {
    if (!deviceId.isEmpty()) return deviceId;
    File file = new File(dataDir, DEVICE_ID_FILE);
    String stored = trimRight(readFile(file));
    if (isDeviceId(stored)) return deviceId = stored;

    byte[] bytes = new byte[DEVICE_ID_BYTES];
    new SecureRandom().nextBytes(bytes);
    String id = toHex(bytes);
    // Written beside the final name and renamed, so a reader never sees half a file.
    File temp = new File(dataDir, DEVICE_ID_FILE + ".tmp");
    dataDir.mkdirs();
    if (!writeFile(temp, id + "\n") || !(temp.renameTo(file) || (file.delete() && temp.renameTo(file)))) {
      temp.delete();  // the identifier lasts this run only
    }
    return deviceId = id;
  }

  public synchronized String timeStamp() {
    lastTime = Long.toString(nowSeconds.getAsLong());
    return lastTime;
  }

  public synchronized String querySignature() {
    return sign("imei=" + deviceId() + "&t=" + requestTime());
  }

  public synchronized String uploadSignature(String name, int score) {
    return sign("imei=" + deviceId() + "&score=" + score + "&name=" + name + "&t=" + requestTime());
  }

  public synchronized String proofSignature(String proofSha256) {
    return sign("imei=" + deviceId() + "&t=" + requestTime() + "&proof=" + proofSha256);
  }

  private String requestTime() {
    return lastTime != null ? lastTime : Long.toString(nowSeconds.getAsLong());
  }

  private String signingKey() {
    if (!configuredKey.isEmpty()) return configuredKey;
    return trimRight(readFile(new File(dataDir, SIGN_KEY_FILE)));
  }

  private String sign(String message) {
    String key = signingKey();
    if (key.isEmpty()) return "";
    try {
      Mac mac = Mac.getInstance("HmacSHA256");
      mac.init(rawKey(key.getBytes(StandardCharsets.UTF_8)));
      return toHex(mac.doFinal(message.getBytes(StandardCharsets.UTF_8)));
    } catch (GeneralSecurityException e) {
      return "";  // the request goes unsigned
    }
  }

  static String toHex(byte[] bytes) {
    final char[] digits = "0123456789abcdef".toCharArray();
    StringBuilder out = new StringBuilder(bytes.length * 2);
    for (byte b : bytes) out.append(digits[(b >> 4) & 0xF]).append(digits[b & 0xF]);
    return out.toString();
  }

  static boolean isDeviceId(String s) {
    if (s.length() != DEVICE_ID_BYTES * 2) return false;
    for (int i = 0; i < s.length(); ++i) {
      char c = s.charAt(i);
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
  }

  private static String trimRight(String s) {
    int end = s.length();
    while (end > 0 && " \t\r\n".indexOf(s.charAt(end - 1)) >= 0) --end;
    return s.substring(0, end);
  }

  private static String readFile(File file) {
    try (InputStream in = new FileInputStream(file)) {
      ByteArrayOutputStream all = new ByteArrayOutputStream();
      byte[] buffer = new byte[4096];
      for (int n; (n = in.read(buffer)) > 0; ) all.write(buffer, 0, n);
      return new String(all.toByteArray(), StandardCharsets.UTF_8);
    } catch (IOException e) {
      return "";
    }
  }

  private static boolean writeFile(File file, String content) {
    try (OutputStream out = new FileOutputStream(file)) {
      out.write(content.getBytes(StandardCharsets.UTF_8));
      return true;
    } catch (IOException e) {
      return false;
    }
  }

  // The signing key as raw HMAC key bytes.
  private static SecretKey rawKey(byte[] bytes) {
    return new SecretKey() {
      @Override public String getAlgorithm() { return "HmacSHA256"; }
      @Override public String getFormat() { return "RAW"; }
      @Override public byte[] getEncoded() { return bytes.clone(); }
    };
  }
}
