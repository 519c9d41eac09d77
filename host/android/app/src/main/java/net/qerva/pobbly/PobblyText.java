package net.qerva.pobbly;

import android.app.AlertDialog;
import android.text.InputType;
import android.text.Spanned;
import android.widget.EditText;

/**
 * The platform's text entry for the game's edit fields: a dialog with one line of input, opened
 * when a field takes the focus and closed when it gives it up. Its OK hands the whole text to
 * the game's thread. The length limit counts characters (code points), as the game does.
 */
final class PobblyText {
  private static AlertDialog dialog;  // UI thread only

  private PobblyText() {}

  /** From the game's thread: a field took the focus. */
  static void open(String text, String placeholder, int maxLength) {
    PobblyMM activity = PobblyMM.current();
    if (activity == null) return;
    activity.runOnUiThread(() -> {
      if (dialog != null) dialog.dismiss();
      EditText field = new EditText(activity);
      field.setSingleLine(true);
      field.setInputType(InputType.TYPE_CLASS_TEXT);
      field.setHint(placeholder);
      if (maxLength > 0) {
        field.setFilters(new android.text.InputFilter[] {(source, start, end, dest, dstart, dend) -> {
          int kept = Character.codePointCount(dest, 0, dest.length()) - Character.codePointCount(dest, dstart, dend);
          int room = maxLength - kept;
          if (room <= 0) return "";
          if (source.toString().codePointCount(start, end) <= room) return null;
          int cut = Character.offsetByCodePoints(source, start, room);
          return source instanceof Spanned ? source.subSequence(start, cut) : source.toString().substring(start, cut);
        }});
      }
      field.setText(text);
      dialog = new AlertDialog.Builder(activity)
          .setView(field)
          .setCancelable(false)
          .setPositiveButton(android.R.string.ok, (d, which) -> {
            String entered = field.getText().toString();
            activity.queueOnGame(() -> PobblyNative.nativeTextEntered(entered));
          })
          .create();
      dialog.show();
    });
  }

  /** From the game's thread: the field gave the focus up (it left the screen). */
  static void close() {
    PobblyMM activity = PobblyMM.current();
    if (activity == null) return;
    activity.runOnUiThread(() -> {
      if (dialog != null) dialog.dismiss();
      dialog = null;
    });
  }
}
