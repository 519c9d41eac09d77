package net.qerva.pobbly;

import android.database.Cursor;
import android.database.SQLException;
import android.database.sqlite.SQLiteDatabase;
import android.database.sqlite.SQLiteStatement;
import java.io.File;
import java.util.ArrayList;
import java.util.List;

/**
 * The settings store's storage: one table of the phone's own SQLite, in WAL mode. The game keeps
 * every key in memory and hands the changed ones over at a flush; each flush is one
 * transaction, so it lands all or nothing, and once committed it survives the system ending
 * the app in the background. Rows cross as string triples: type ("i", "b", "s"), key, value.
 * Called on the game's thread only.
 */
public final class PobblySettings {
  static final String CREATE =
      "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL)";
  static final String UPSERT = "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?, ?, ?)";

  private final SQLiteDatabase db;
  private final SQLiteStatement upsert;

  private PobblySettings(SQLiteDatabase db) {
    this.db = db;
    this.upsert = db.compileStatement(UPSERT);
  }

  /** Opens or creates the database file (and its folder); null when it cannot be used. */
  public static PobblySettings open(String path) {
    SQLiteDatabase db = null;
    try {
      File parent = new File(path).getParentFile();
      if (parent != null) parent.mkdirs();
      db = SQLiteDatabase.openOrCreateDatabase(path, null);
      db.enableWriteAheadLogging();
      // In WAL mode NORMAL syncs at checkpoints rather than at every commit: a committed flush
      // still survives the app being killed, and only a power cut may take the last ones back.
      db.execSQL("PRAGMA synchronous=NORMAL");
      db.execSQL(CREATE);
      return new PobblySettings(db);
    } catch (SQLException e) {
      if (db != null) db.close();
      return null;
    }
  }

  /** Every stored row as triples; null when the table cannot be read. */
  public String[] rows() {
    List<String> out = new ArrayList<>();
    try (Cursor c = db.rawQuery("SELECT type, key, value FROM settings ORDER BY key", null)) {
      while (c.moveToNext()) {
        out.add(c.getString(0));
        out.add(c.getString(1));
        out.add(c.getString(2));
      }
    } catch (SQLException e) {
      return null;
    }
    return out.toArray(new String[0]);
  }

  /** Writes the triples in one transaction; false (and nothing written) when it fails. */
  public boolean commit(String[] rows) {
    if (rows == null || rows.length % 3 != 0) return false;
    boolean written = false;
    try {
      db.beginTransaction();
    } catch (SQLException e) {
      return false;
    }
    try {
      for (int i = 0; i < rows.length; i += 3) {
        if (rows[i] == null || rows[i + 1] == null || rows[i + 2] == null) return false;
        upsert.bindString(1, rows[i + 1]);
        upsert.bindString(2, rows[i]);
        upsert.bindString(3, rows[i + 2]);
        upsert.executeInsert();
      }
      db.setTransactionSuccessful();
      written = true;
    } catch (SQLException e) {
      written = false;
    } finally {
      // Without setTransactionSuccessful this rolls back; a commit that fails throws here.
      try {
        db.endTransaction();
      } catch (SQLException e) {
        written = false;
      }
    }
    return written;
  }

  public void close() {
    upsert.close();
    db.close();
  }
}
