package android.widget;

import android.content.Context;
import android.text.Editable;
import android.text.InputFilter;
import android.text.Spanned;
import android.view.View;

/** A field holding its text; setText and type run the filters, as the platform's do. */
public class EditText extends View {
  private InputFilter[] filters = new InputFilter[0];
  private String text = "";
  public CharSequence hint;

  public EditText(Context context) {
    super(context);
  }

  public void setSingleLine(boolean single) {}

  public void setInputType(int type) {}

  public void setHint(CharSequence hint) {
    this.hint = hint;
  }

  public void setFilters(InputFilter[] filters) {
    this.filters = filters.clone();
  }

  public void setText(CharSequence value) {
    text = "";
    type(value == null ? "" : value.toString());
  }

  /** The player types at the end of the field. */
  public void type(String typed) {
    CharSequence in = typed;
    for (InputFilter f : filters) {
      CharSequence out = f.filter(in, 0, in.length(), new Text(text), text.length(), text.length());
      if (out != null) in = out;
    }
    text += in;
  }

  public Editable getText() {
    return new Text(text);
  }

  private static final class Text implements Editable, Spanned {
    private final String s;

    Text(String s) {
      this.s = s;
    }

    @Override
    public int length() {
      return s.length();
    }

    @Override
    public char charAt(int i) {
      return s.charAt(i);
    }

    @Override
    public CharSequence subSequence(int start, int end) {
      return s.subSequence(start, end);
    }

    @Override
    public String toString() {
      return s;
    }
  }
}
