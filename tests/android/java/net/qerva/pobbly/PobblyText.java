package net.qerva.pobbly;

import java.util.ArrayList;
import java.util.List;

/** The platform's text dialog on a desktop JVM: it records what the game asked of it. */
final class PobblyText {
  static final List<String> calls = new ArrayList<>();

  private PobblyText() {}

  static void open(String text, String placeholder, int maxLength) {
    calls.add("open:" + text + "|" + placeholder + "|" + maxLength);
  }

  static void close() {
    calls.add("close");
  }
}
