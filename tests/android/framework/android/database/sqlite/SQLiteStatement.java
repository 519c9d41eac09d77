package android.database.sqlite;

import java.sql.PreparedStatement;
import java.sql.SQLException;

public final class SQLiteStatement {
  private final PreparedStatement statement;

  SQLiteStatement(PreparedStatement statement) {
    this.statement = statement;
  }

  public void bindString(int index, String value) {
    if (value == null) throw new IllegalArgumentException("the bind value at index " + index + " is null");
    try {
      statement.setString(index, value);
    } catch (SQLException e) {
      throw SQLiteDatabase.translate(e);
    }
  }

  public long executeInsert() {
    long start = System.nanoTime();
    try {
      statement.executeUpdate();
      return 1;
    } catch (SQLException e) {
      throw SQLiteDatabase.translate(e);
    } finally {
      SQLiteDatabase.nanosInside += System.nanoTime() - start;
    }
  }

  public void close() {
    try {
      statement.close();
    } catch (SQLException e) {
      throw SQLiteDatabase.translate(e);
    }
  }
}
