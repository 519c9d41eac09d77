package android.database.sqlite;

import android.database.Cursor;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.Properties;

/**
 * The platform's database over a real SQLite (Debian's sqlite-jdbc): the same file format, WAL
 * mode and transactions, so what the app commits can be read back by another connection.
 * beginTransaction, setTransactionSuccessful and endTransaction keep the platform's meaning:
 * endTransaction commits only after setTransactionSuccessful, else rolls back.
 */
public final class SQLiteDatabase {
  public interface CursorFactory {}

  /** Time spent in SQLite's transactions (begin, writes, commit), for the cost of what is around it. */
  public static long nanosInside;

  /** How long a write waits for another connection's lock before it fails, in ms. */
  public static int busyTimeoutMs = 200;

  private final Connection connection;
  private boolean inTransaction;
  private boolean successful;

  private SQLiteDatabase(Connection connection) {
    this.connection = connection;
  }

  static android.database.SQLException translate(SQLException e) {
    return new SQLiteException(e.getMessage(), e);
  }

  public static SQLiteDatabase openOrCreateDatabase(String path, CursorFactory factory) {
    try {
      Properties p = new Properties();
      p.setProperty("busy_timeout", Integer.toString(busyTimeoutMs));
      // The platform's beginTransaction is BEGIN EXCLUSIVE.
      p.setProperty("transaction_mode", "EXCLUSIVE");
      Connection c = DriverManager.getConnection("jdbc:sqlite:" + path, p);
      return new SQLiteDatabase(c);
    } catch (SQLException e) {
      throw translate(e);
    }
  }

  public boolean enableWriteAheadLogging() {
    try (Statement s = connection.createStatement(); ResultSet r = s.executeQuery("PRAGMA journal_mode=WAL")) {
      return r.next() && "wal".equalsIgnoreCase(r.getString(1));
    } catch (SQLException e) {
      throw translate(e);
    }
  }

  public void execSQL(String sql) {
    try (Statement s = connection.createStatement()) {
      s.execute(sql);
    } catch (SQLException e) {
      throw translate(e);
    }
  }

  public SQLiteStatement compileStatement(String sql) {
    try {
      return new SQLiteStatement(connection.prepareStatement(sql));
    } catch (SQLException e) {
      throw translate(e);
    }
  }

  public Cursor rawQuery(String sql, String[] args) {
    try {
      java.sql.PreparedStatement s = connection.prepareStatement(sql);
      if (args != null) for (int i = 0; i < args.length; ++i) s.setString(i + 1, args[i]);
      ResultSet r = s.executeQuery();
      return new Cursor() {
        @Override
        public boolean moveToNext() {
          try {
            return r.next();
          } catch (SQLException e) {
            throw translate(e);
          }
        }

        @Override
        public String getString(int column) {
          try {
            return r.getString(column + 1);
          } catch (SQLException e) {
            throw translate(e);
          }
        }

        @Override
        public void close() {
          try {
            s.close();
          } catch (SQLException e) {
            throw translate(e);
          }
        }
      };
    } catch (SQLException e) {
      throw translate(e);
    }
  }

  public void beginTransaction() {
    if (inTransaction) throw new IllegalStateException("the stand-in does not nest transactions");
    long start = System.nanoTime();
    try {
      connection.setAutoCommit(false);
    } catch (SQLException e) {
      // The BEGIN failed (another connection holds the lock): no transaction is open.
      try {
        connection.setAutoCommit(true);
      } catch (SQLException ignored) {
        // the connection is unusable: the next call says so
      }
      throw translate(e);
    } finally {
      nanosInside += System.nanoTime() - start;
    }
    inTransaction = true;
    successful = false;
  }

  public void setTransactionSuccessful() {
    if (!inTransaction) throw new IllegalStateException("no current transaction");
    successful = true;
  }

  public void endTransaction() {
    if (!inTransaction) throw new IllegalStateException("no current transaction");
    inTransaction = false;
    long start = System.nanoTime();
    try {
      if (successful) {
        connection.commit();
      } else {
        connection.rollback();
      }
    } catch (SQLException e) {
      try {
        connection.rollback();
      } catch (SQLException ignored) {
        // the connection is unusable: the next call says so
      }
      throw translate(e);
    } finally {
      try {
        connection.setAutoCommit(true);
      } catch (SQLException ignored) {
        // as above
      }
      nanosInside += System.nanoTime() - start;
    }
  }

  public void close() {
    try {
      connection.close();
    } catch (SQLException e) {
      throw translate(e);
    }
  }
}
