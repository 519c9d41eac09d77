package net.qerva.pobbly;

import java.util.ArrayList;
import java.util.List;

/**
 * The host class as the game sees it, on a desktop JVM: the app's class name and host methods
 * with the app's signatures, answering what the harness sets and recording every call. With a
 * signer set, the identifier, time stamp and signatures come from it, as the app's host class
 * answers them.
 */
public final class PobblyMM {
  static String item = "";
  static String time = "";
  static String sign = "";
  static String uploadSign = "";
  static String proofSign = "";
  static HostSigner signer;
  static boolean signThrows;
  static String setSignName;
  static int setSignScore;
  static String proofSignSha;
  static final List<String> calls = new ArrayList<>();
  static final List<String> shares = new ArrayList<>();
  private static final PobblyMM sharer = new PobblyMM();

  public static String getItem() {
    calls.add("getItem");
    return signer != null ? signer.deviceId() : item;
  }

  public static String getTime() {
    calls.add("getTime");
    return signer != null ? signer.timeStamp() : time;
  }

  public static String getSign() {
    calls.add("getSign");
    if (signThrows) throw new IllegalStateException("the host has no key");
    return signer != null ? signer.querySignature() : sign;
  }

  public static String setSign(String name, int score) {
    calls.add("setSign");
    setSignName = name;
    setSignScore = score;
    return signer != null ? signer.uploadSignature(name, score) : uploadSign;
  }

  public static String proofSign(String proofSha256) {
    calls.add("proofSign");
    proofSignSha = proofSha256;
    return signer != null ? signer.proofSignature(proofSha256) : proofSign;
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
