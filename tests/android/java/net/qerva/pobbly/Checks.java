package net.qerva.pobbly;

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

  /** Prints how many checks ran and failed, and ends the JVM: status 1 when any failed. */
  static void finish() {
    System.out.println(checks + " checks, " + failures + " failed");
    System.exit(failures == 0 ? 0 : 1);
  }
}
