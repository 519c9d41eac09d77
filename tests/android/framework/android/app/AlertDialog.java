package android.app;

import android.content.Context;
import android.content.DialogInterface;
import android.view.View;

public class AlertDialog implements DialogInterface {
  public void show() {}

  @Override
  public void dismiss() {}

  public static class Builder {
    public Builder(Context context) {}

    public Builder setView(View view) {
      return this;
    }

    public Builder setCancelable(boolean cancelable) {
      return this;
    }

    public Builder setPositiveButton(int textId, DialogInterface.OnClickListener listener) {
      return this;
    }

    public AlertDialog create() {
      return new AlertDialog();
    }
  }
}
