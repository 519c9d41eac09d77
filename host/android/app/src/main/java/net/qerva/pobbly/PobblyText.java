package net.qerva.pobbly;

import android.app.AlertDialog;
import android.text.InputType;
import android.text.Spanned;
import android.view.WindowManager;
import android.widget.EditText;

/**
 * The platform's text entry for the game's edit fields: a dialog with one line of input and
 * the keyboard up, opened when a field takes the focus and closed when it gives it up. Its OK
 * hands the whole text to the game's thread, its Cancel hands nothing; either ends the
 * field's editing, so that a tap on the field opens the dialog again. The length limit counts
 * characters (code points), as the game does.
 *
 * <p>The dialog belongs to one activity's window and goes when that activity goes; what the
 * game asked for is kept until the field gives the focus up, so the next activity (after the
 * system made the activity again) shows the dialog again, with the text typed so far.
 */
final class PobblyText {
  /** What a field that has the focus asked for. */
  private static final class Request {
    final String text, placeholder;
    final int maxLength;

    Request(String text, String placeholder, int maxLength) {
      this.text = text == null ? "" : text;
      this.placeholder = placeholder == null ? "" : placeholder;
      this.maxLength = maxLength;
    }
  }

  private static Request wanted;  // guarded by PobblyText.class: set on the game's thread
  // UI thread only: the dialog on screen, its field, the activity whose window holds it.
  private static AlertDialog dialog;
  private static EditText field;
  private static PobblyMM owner;

  private PobblyText() {}

  /** From the game's thread: a field took the focus. */
  static void open(String text, String placeholder, int maxLength) {
    synchronized (PobblyText.class) {
      wanted = new Request(text, placeholder, maxLength);
    }
    PobblyMM activity = PobblyMM.current();
    if (activity != null) activity.runOnUiThread(() -> show(activity, true));
  }

  /** From the game's thread: the field gave the focus up (it left the screen). */
  static void close() {
    synchronized (PobblyText.class) {
      wanted = null;
    }
    PobblyMM activity = PobblyMM.current();
    if (activity != null) activity.runOnUiThread(PobblyText::dismiss);
  }

  /** UI thread: the activity is on screen; a dialog still wanted is shown on it. */
  static void activityShown(PobblyMM activity) {
    show(activity, false);
  }

  /**
   * UI thread: the activity goes. Its dialog goes first, while its window is still there
   * (dismissing it later throws), keeping the text typed so far for the next one.
   */
  static void activityGone(PobblyMM activity) {
    if (owner != activity) return;
    if (field != null) {
      synchronized (PobblyText.class) {
        if (wanted != null) wanted = new Request(field.getText().toString(), wanted.placeholder, wanted.maxLength);
      }
    }
    dismiss();
  }

  /** Whether a dialog is on screen, and on which activity: for tests. */
  static PobblyMM shownOn() {
    return dialog != null ? owner : null;
  }

  // A new request replaces the dialog on screen; an activity coming back keeps the one it has.
  private static void show(PobblyMM activity, boolean replace) {
    Request request;
    synchronized (PobblyText.class) {
      request = wanted;
    }
    if (request == null || activity != PobblyMM.current()) return;
    if (dialog != null && owner == activity && !replace) return;
    dismiss();
    EditText edit = new EditText(activity);
    edit.setSingleLine(true);
    edit.setInputType(InputType.TYPE_CLASS_TEXT);
    edit.setHint(request.placeholder);
    if (request.maxLength > 0) edit.setFilters(new android.text.InputFilter[] {lengthFilter(request.maxLength)});
    edit.setText(request.text);
    AlertDialog made = new AlertDialog.Builder(activity)
        .setView(edit)
        .setCancelable(false)
        .setPositiveButton(android.R.string.ok, (d, which) -> {
          String entered = edit.getText().toString();
          answered(d, activity, () -> PobblyNative.nativeTextEntered(entered));
        })
        .setNegativeButton(android.R.string.cancel, (d, which) -> answered(d, activity, PobblyNative::nativeTextCancelled))
        .create();
    // The keyboard comes up with the dialog, on its field.
    made.getWindow().setSoftInputMode(WindowManager.LayoutParams.SOFT_INPUT_STATE_ALWAYS_VISIBLE);
    edit.requestFocus();
    dialog = made;
    field = edit;
    owner = activity;
    made.show();
  }

  // A button of the dialog on screen: the answer goes to the game's thread of the activity
  // that shows it. A dialog no longer on screen sends nothing.
  private static void answered(Object which, PobblyMM activity, Runnable toGame) {
    if (which != dialog || activity != owner) return;
    synchronized (PobblyText.class) {
      wanted = null;
    }
    dialog = null;
    field = null;
    owner = null;
    activity.queueOnGame(toGame);
  }

  private static void dismiss() {
    if (dialog != null) dialog.dismiss();
    dialog = null;
    field = null;
    owner = null;
  }

  // At most maxLength characters (code points), however the text comes in.
  private static android.text.InputFilter lengthFilter(int maxLength) {
    return (source, start, end, dest, dstart, dend) -> {
      int kept = Character.codePointCount(dest, 0, dest.length()) - Character.codePointCount(dest, dstart, dend);
      int room = maxLength - kept;
      if (room <= 0) return "";
      if (source.toString().codePointCount(start, end) <= room) return null;
      int cut = Character.offsetByCodePoints(source, start, room);
      return source instanceof Spanned ? source.subSequence(start, cut) : source.toString().substring(start, cut);
    };
  }
}
