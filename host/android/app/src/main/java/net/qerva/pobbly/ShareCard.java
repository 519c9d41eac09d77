package net.qerva.pobbly;

import android.graphics.Bitmap;
import android.graphics.Canvas;
import android.graphics.LinearGradient;
import android.graphics.Paint;
import android.graphics.RectF;
import android.graphics.Shader;
import java.io.File;

/**
 * The share card: a small picture of the final score in the game's colours (the desktop host
 * draws the same card), written as a PNG into the app's cache for the share sheet.
 */
final class ShareCard {
  static final String FOLDER = "share";
  static final int WIDTH = 400;
  static final int HEIGHT = 280;

  private static final int SKY_TOP = 0xFF23205A;
  private static final int SKY_LOW = 0xFF5A7FCF;
  private static final int CREAM = 0xFFFFF4DC;
  private static final int RIM = 0xFFF09A3E;
  private static final int BROWN = 0xFF5A3318;
  private static final int GOLD = 0xFFFFD54A;
  private static final int INK = 0xFF231433;
  private static final int[] TILES = {0xFF3FAE4E, 0xFFFF85C0, 0xFF2639B5, 0xFFD42A34, 0xFFFFD43A};

  private ShareCard() {}

  /** The card's file name for a score. */
  static String fileName(int score) {
    return "card-" + score + ".png";
  }

  /** Gold text with a dark outline, centred on the card at baseline y. */
  private static void outlined(Canvas canvas, Paint text, String s, float size, float y) {
    text.setTextSize(size);
    text.setStyle(Paint.Style.STROKE);
    text.setStrokeWidth(6);
    text.setColor(INK);
    canvas.drawText(s, WIDTH / 2f, y, text);
    text.setStyle(Paint.Style.FILL);
    text.setColor(GOLD);
    canvas.drawText(s, WIDTH / 2f, y, text);
  }

  /** Writes the card into folder; its file, or null when it cannot be written. */
  static File write(File folder, int score) {
    if (!folder.isDirectory() && !folder.mkdirs()) return null;
    Bitmap card = Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888);
    Canvas canvas = new Canvas(card);
    Paint fill = new Paint(Paint.ANTI_ALIAS_FLAG);
    fill.setShader(new LinearGradient(0, 0, 0, HEIGHT, SKY_TOP, SKY_LOW, Shader.TileMode.CLAMP));
    canvas.drawRect(0, 0, WIDTH, HEIGHT, fill);
    fill.setShader(null);
    fill.setColor(RIM);
    canvas.drawRoundRect(new RectF(24, 70, WIDTH - 24, 220), 22, 22, fill);
    fill.setColor(CREAM);
    canvas.drawRoundRect(new RectF(30, 76, WIDTH - 30, 214), 17, 17, fill);
    for (int i = 0; i < TILES.length; ++i) {
      fill.setColor(TILES[i]);
      canvas.drawCircle(WIDTH / 2f + (i - 2) * 34, 245, 11, fill);
    }
    Paint text = new Paint(Paint.ANTI_ALIAS_FLAG);
    text.setTypeface(PobblyFonts.cjk());
    text.setTextAlign(Paint.Align.CENTER);
    outlined(canvas, text, "Pobbly", 44, 52);
    text.setColor(BROWN);
    text.setTextSize(24);
    canvas.drawText("本局得分", WIDTH / 2f, 112, text);
    outlined(canvas, text, Integer.toString(score), 64, 190);

    File target = new File(folder, fileName(score));
    return PobblyAssets.writePng(card, target) ? target : null;
  }
}
