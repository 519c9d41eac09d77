package android.widget;

import android.content.Context;
import android.text.Editable;
import android.text.InputFilter;
import android.view.View;

public class EditText extends View {
  public EditText(Context context) {
    super(context);
  }

  public void setSingleLine(boolean single) {}

  public void setInputType(int type) {}

  public void setHint(CharSequence hint) {}

  public void setFilters(InputFilter[] filters) {}

  public void setText(CharSequence text) {}

  public Editable getText() {
    return null;
  }
}
