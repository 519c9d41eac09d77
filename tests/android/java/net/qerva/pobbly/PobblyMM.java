package net.qerva.pobbly;

import java.util.ArrayList;
import java.util.List;

/**
 * The host class as the game sees it, on a desktop JVM: the app's class name and host methods
 * with the app's signatures, answering what the harness sets and recording every call.
 */
public final class PobblyMM {
  static String item = "";
  static String time = "";
  static String sign = "";
  static String uploadSign = "";
  static boolean signThrows;
  static String setSignName;
  static int setSignScore;
  static final List<String> calls = new ArrayList<>();
  static final List<String> shares = new ArrayList<>();
  private static final PobblyMM sharer = new PobblyMM();

  public static String getItem() {
    calls.add("getItem");
    return item;
  }

  public static String getTime() {
    calls.add("getTime");
    return time;
  }

  public static String getSign() {
    calls.add("getSign");
    if (signThrows) throw new IllegalStateException("the host has no key");
    return sign;
  }

  public static String setSign(String name, int score) {
    calls.add("setSign");
    setSignName = name;
    setSignScore = score;
    return uploadSign;
  }

  public static Object returnObject() {
    calls.add("returnObject");
    return sharer;
  }

  public void ShareFriendS(int score) {
    shares.add("ShareFriendS:" + score);
  }

  public void ShareQuan(int score) {
    shares.add("ShareQuan:" + score);
  }
}
