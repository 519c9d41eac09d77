package android.database;

import java.util.ArrayList;
import java.util.List;

public class MatrixCursor implements Cursor {
  public final String[] columns;
  public final List<Object[]> rows = new ArrayList<>();
  private int at = -1;

  public MatrixCursor(String[] columnNames) {
    columns = columnNames.clone();
  }

  public void addRow(Object[] row) {
    rows.add(row.clone());
  }

  @Override
  public boolean moveToNext() {
    return ++at < rows.size();
  }

  @Override
  public String getString(int column) {
    Object v = rows.get(at)[column];
    return v == null ? null : v.toString();
  }

  @Override
  public void close() {}
}
