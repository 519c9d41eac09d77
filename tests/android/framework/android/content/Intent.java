package android.content;

import android.os.Parcelable;
import java.util.HashMap;
import java.util.Map;

/** Keeps what the app puts in, for the harness to read back. */
public class Intent {
  public static final String ACTION_SEND = "android.intent.action.SEND";
  public static final String ACTION_CHOOSER = "android.intent.action.CHOOSER";
  public static final String EXTRA_TEXT = "android.intent.extra.TEXT";
  public static final String EXTRA_STREAM = "android.intent.extra.STREAM";
  public static final String EXTRA_INTENT = "android.intent.extra.INTENT";
  public static final String EXTRA_TITLE = "android.intent.extra.TITLE";
  public static final int FLAG_GRANT_READ_URI_PERMISSION = 0x00000001;

  private final String action;
  private String type;
  private String pkg;
  private int flags;
  private ClipData clip;
  public final Map<String, Object> extras = new HashMap<>();

  public Intent(String action) {
    this.action = action;
  }

  public static Intent createChooser(Intent target, CharSequence title) {
    Intent chooser = new Intent(ACTION_CHOOSER);
    chooser.extras.put(EXTRA_INTENT, target);
    chooser.extras.put(EXTRA_TITLE, title);
    return chooser;
  }

  public String getAction() {
    return action;
  }

  public Intent setType(String type) {
    this.type = type;
    return this;
  }

  public String getType() {
    return type;
  }

  public Intent setPackage(String packageName) {
    this.pkg = packageName;
    return this;
  }

  public String getPackage() {
    return pkg;
  }

  public Intent putExtra(String name, String value) {
    extras.put(name, value);
    return this;
  }

  public Intent putExtra(String name, Parcelable value) {
    extras.put(name, value);
    return this;
  }

  public Intent addFlags(int more) {
    flags |= more;
    return this;
  }

  public int getFlags() {
    return flags;
  }

  public void setClipData(ClipData clip) {
    this.clip = clip;
  }

  public ClipData getClipData() {
    return clip;
  }
}
