package net.qerva.pobbly;

import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import javax.crypto.Mac;
import javax.crypto.SecretKey;

/**
 * The JVM harnesses' checks: each prints "ok" or "FAIL" with what it found, and the end of a
 * run prints the count and exits non-zero when any check failed.
 */
final class Checks {
  private static int failures;
  private static int checks;

  private Checks() {}

  static void check(String what, boolean ok, Object detail) {
    ++checks;
    if (ok) {
      System.out.println("ok   " + what);
    } else {
      ++failures;
      System.out.println("FAIL " + what + ": " + detail);
    }
  }

  static void equal(String what, Object want, Object got) {
    check(what, want == null ? got == null : want.equals(got), "want <" + want + "> got <" + got + ">");
  }

  /**
   * The JDK's HMAC-SHA256 of the message under the key (both UTF-8), in lower-case hex: the
   * harnesses' own reference for the signatures the host answers with.
   */
  static String hmacSha256Hex(String key, String message) throws GeneralSecurityException {
    final byte[] raw = key.getBytes(StandardCharsets.UTF_8);
    Mac mac = Mac.getInstance("HmacSHA256");
    mac.init(new SecretKey() {
      @Override public String getAlgorithm() { return "HmacSHA256"; }
      @Override public String getFormat() { return "RAW"; }
      @Override public byte[] getEncoded() { return raw.clone(); }
    });
    StringBuilder hex = new StringBuilder();
    for (byte b : mac.doFinal(message.getBytes(StandardCharsets.UTF_8))) hex.append(String.format("%02x", b & 0xff));
    return hex.toString();
  }

  /** Prints how many checks ran and failed, and ends the JVM: status 1 when any failed. */
  static void finish() {
    System.out.println(checks + " checks, " + failures + " failed");
    System.exit(failures == 0 ? 0 : 1);
  }
}
