package net.qerva.pobbly;

import android.content.res.AssetFileDescriptor;
import android.content.res.AssetManager;
import android.media.AudioAttributes;
import android.media.MediaPlayer;
import android.media.SoundPool;
import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The game's sound: effects through SoundPool, the one music track through MediaPlayer, both
 * playing the APK's assets in place (the build keeps sound files uncompressed, which
 * AssetManager.openFd needs). A sound that cannot be had plays nothing; an effect asked for
 * while effects are paused is not played. The music is prepared off the game's thread
 * (prepareAsync) and starts when it is ready, unless it was paused or stopped meanwhile. Called
 * on the game's thread; SoundPool's load callback and MediaPlayer's prepared callback come on
 * others, hence the lock.
 */
final class PobblySound {
  static final int MAX_STREAMS = 8;

  private static SoundPool pool;
  private static final Map<String, Integer> SOUNDS = new HashMap<>();
  private static final Set<Integer> LOADED = new HashSet<>();
  private static final Set<Integer> WAITING = new HashSet<>();  // played before they had loaded
  private static final List<Integer> STREAMS = new ArrayList<>();
  private static boolean effectsPaused;
  private static MediaPlayer music;
  private static boolean musicPrepared;
  private static boolean musicWanted;  // to play once prepared: not paused in the meantime

  private PobblySound() {}

  private static SoundPool pool() {
    if (pool == null) {
      AudioAttributes attributes = new AudioAttributes.Builder()
          .setUsage(AudioAttributes.USAGE_GAME)
          .setContentType(AudioAttributes.CONTENT_TYPE_SONIFICATION)
          .build();
      pool = new SoundPool.Builder().setMaxStreams(MAX_STREAMS).setAudioAttributes(attributes).build();
      pool.setOnLoadCompleteListener((p, sound, status) -> loaded(sound, status == 0));
    }
    return pool;
  }

  private static synchronized void loaded(int sound, boolean ok) {
    if (!ok) {
      WAITING.remove(sound);
      return;
    }
    LOADED.add(sound);
    if (WAITING.remove(sound) && !effectsPaused) start(sound);
  }

  private static void start(int sound) {
    int stream = pool().play(sound, 1f, 1f, 1, 0, 1f);
    if (stream == 0) return;
    STREAMS.add(stream);
    // Only the streams that may still sound are worth stopping.
    if (STREAMS.size() > MAX_STREAMS) STREAMS.remove(0);
  }

  static synchronized void playEffect(String path) {
    Integer sound = SOUNDS.get(path);
    if (sound == null) {
      AssetFileDescriptor fd = openFd(path);
      if (fd == null) return;
      sound = pool().load(fd, 1);
      close(fd);
      if (sound == 0) return;
      SOUNDS.put(path, sound);
    }
    if (effectsPaused) return;
    if (LOADED.contains(sound)) {
      start(sound);
    } else {
      WAITING.add(sound);
    }
  }

  static synchronized void pauseEffects() {
    effectsPaused = true;
    if (pool != null) pool.autoPause();
  }

  static synchronized void resumeEffects() {
    effectsPaused = false;
    if (pool != null) pool.autoResume();
  }

  static synchronized void stopEffects() {
    effectsPaused = false;
    WAITING.clear();
    if (pool != null) for (int stream : STREAMS) pool.stop(stream);
    STREAMS.clear();
  }

  static synchronized void playMusic(String path, boolean loop) {
    stopMusic();
    AssetFileDescriptor fd = openFd(path);
    if (fd == null) return;
    MediaPlayer player = new MediaPlayer();
    try {
      player.setDataSource(fd.getFileDescriptor(), fd.getStartOffset(), fd.getLength());
      player.setLooping(loop);
      player.setOnPreparedListener(PobblySound::prepared);
      music = player;
      musicPrepared = false;
      musicWanted = true;
      player.prepareAsync();
    } catch (IOException | RuntimeException e) {
      player.release();
      music = null;
    } finally {
      close(fd);
    }
  }

  // MediaPlayer's callback: the track is ready. A player stopped (released) meanwhile is not
  // the music any more.
  private static synchronized void prepared(MediaPlayer player) {
    if (player != music) return;
    musicPrepared = true;
    if (musicWanted) player.start();
  }

  static synchronized void pauseMusic() {
    musicWanted = false;
    if (music != null && musicPrepared && music.isPlaying()) music.pause();
  }

  /** Resumes paused music; stopped music stays stopped until it is played again. */
  static synchronized void resumeMusic() {
    if (music == null) return;
    musicWanted = true;
    if (musicPrepared && !music.isPlaying()) music.start();
  }

  static synchronized void stopMusic() {
    if (music == null) return;
    try {
      if (musicPrepared) music.stop();
    } catch (IllegalStateException e) {
      // never started: nothing to stop
    }
    music.release();
    music = null;
    musicPrepared = false;
    musicWanted = false;
  }

  private static AssetFileDescriptor openFd(String path) {
    AssetManager assets = PobblyAssets.assets();
    if (assets == null) return null;
    try {
      return assets.openFd(path);
    } catch (IOException e) {
      return null;
    }
  }

  private static void close(AssetFileDescriptor fd) {
    try {
      fd.close();
    } catch (IOException e) {
      // read only: nothing lost
    }
  }
}
