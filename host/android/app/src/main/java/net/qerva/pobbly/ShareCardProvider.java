package net.qerva.pobbly;

import android.content.ContentProvider;
import android.content.ContentValues;
import android.database.Cursor;
import android.database.MatrixCursor;
import android.net.Uri;
import android.os.ParcelFileDescriptor;
import android.provider.OpenableColumns;
import java.io.File;
import java.io.FileNotFoundException;

/**
 * Hands the share cards of the app's cache to the application the player shares with, read
 * only, through content://net.qerva.pobbly.sharecards/NAME. Only card files are served: a name
 * that is not one (a path, "..") is not found.
 */
public final class ShareCardProvider extends ContentProvider {
  static final String AUTHORITY = "net.qerva.pobbly.sharecards";

  static Uri uriFor(File card) {
    return Uri.parse("content://" + AUTHORITY + "/" + card.getName());
  }

  /** The card file a URI names, or null when it names none. */
  static File cardFor(File cacheDir, Uri uri) {
    String name = uri.getLastPathSegment();
    if (name == null || !name.matches("card-(-?[0-9]{1,10})\\.png")) return null;
    File card = new File(new File(cacheDir, ShareCard.FOLDER), name);
    return card.isFile() ? card : null;
  }

  @Override
  public boolean onCreate() {
    return true;
  }

  @Override
  public String getType(Uri uri) {
    return "image/png";
  }

  @Override
  public ParcelFileDescriptor openFile(Uri uri, String mode) throws FileNotFoundException {
    File card = cardFor(getContext().getCacheDir(), uri);
    if (card == null || !"r".equals(mode)) throw new FileNotFoundException(uri.toString());
    return ParcelFileDescriptor.open(card, ParcelFileDescriptor.MODE_READ_ONLY);
  }

  @Override
  public Cursor query(Uri uri, String[] projection, String selection, String[] selectionArgs, String sortOrder) {
    File card = cardFor(getContext().getCacheDir(), uri);
    if (card == null) return null;
    MatrixCursor cursor = new MatrixCursor(new String[] {OpenableColumns.DISPLAY_NAME, OpenableColumns.SIZE});
    cursor.addRow(new Object[] {card.getName(), card.length()});
    return cursor;
  }

  @Override
  public Uri insert(Uri uri, ContentValues values) {
    return null;
  }

  @Override
  public int delete(Uri uri, String selection, String[] selectionArgs) {
    return 0;
  }

  @Override
  public int update(Uri uri, ContentValues values, String selection, String[] selectionArgs) {
    return 0;
  }
}
