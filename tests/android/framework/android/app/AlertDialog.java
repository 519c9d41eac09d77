package android.app;

import android.content.Context;
import android.content.DialogInterface;
import android.view.View;
import android.view.Window;
import java.util.ArrayList;
import java.util.List;

/**
 * A dialog on its activity's window, keeping the platform's rules: showing it on an activity
 * whose window has gone throws, and so does dismissing it once that window has gone ("View not
 * attached to window manager"). Its buttons are pressed by the harness (press), and dismiss
 * the dialog as the platform's do.
 */
public class AlertDialog implements DialogInterface {
  public static final int BUTTON_POSITIVE = -1;
  public static final int BUTTON_NEGATIVE = -2;
  /** Every dialog on screen, oldest first. */
  public static final List<AlertDialog> SHOWING = new ArrayList<>();

  public final Activity activity;
  public final View view;
  private final Window window = new Window();
  private final DialogInterface.OnClickListener positive, negative;
  private boolean showing;

  private AlertDialog(Builder b) {
    activity = b.activity;
    view = b.view;
    positive = b.positive;
    negative = b.negative;
  }

  public Window getWindow() {
    return window;
  }

  public void show() {
    if (activity.windowGone) throw new IllegalStateException("Unable to add window -- token is not valid; is your activity running?");
    showing = true;
    SHOWING.add(this);
  }

  public boolean isShowing() {
    return showing;
  }

  @Override
  public void dismiss() {
    if (!showing) return;
    if (activity.windowGone) throw new IllegalArgumentException("View not attached to window manager");
    showing = false;
    SHOWING.remove(this);
  }

  /** The player presses a button: its listener runs, then the dialog goes. */
  public void press(int which) {
    DialogInterface.OnClickListener l = which == BUTTON_POSITIVE ? positive : negative;
    if (l != null) l.onClick(this, which);
    dismiss();
  }

  public static class Builder {
    private final Activity activity;
    private View view;
    private DialogInterface.OnClickListener positive, negative;

    public Builder(Context context) {
      activity = (Activity) context;
    }

    public Builder setView(View v) {
      view = v;
      return this;
    }

    public Builder setCancelable(boolean cancelable) {
      return this;
    }

    public Builder setPositiveButton(int textId, DialogInterface.OnClickListener listener) {
      positive = listener;
      return this;
    }

    public Builder setNegativeButton(int textId, DialogInterface.OnClickListener listener) {
      negative = listener;
      return this;
    }

    public AlertDialog create() {
      return new AlertDialog(this);
    }
  }
}
