package android.net;

import android.os.Parcelable;

public final class Uri implements Parcelable {
  private final String text;

  private Uri(String text) {
    this.text = text;
  }

  public static Uri parse(String text) {
    return new Uri(text);
  }

  public String getLastPathSegment() {
    int scheme = text.indexOf("://");
    String rest = scheme < 0 ? text : text.substring(scheme + 3);
    int slash = rest.indexOf('/');
    if (slash < 0) return null;
    String path = rest.substring(slash + 1);
    while (path.endsWith("/")) path = path.substring(0, path.length() - 1);
    if (path.isEmpty()) return null;
    return path.substring(path.lastIndexOf('/') + 1);
  }

  @Override
  public String toString() {
    return text;
  }

  @Override
  public boolean equals(Object o) {
    return o instanceof Uri && ((Uri) o).text.equals(text);
  }

  @Override
  public int hashCode() {
    return text.hashCode();
  }
}
