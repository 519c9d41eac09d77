package android.media;

import android.content.res.AssetFileDescriptor;
import java.io.FileDescriptor;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

/**
 * Plays nothing; keeps the platform's state rules (start before prepare throws, stop only once
 * prepared) and records. prepareAsync prepares later, on another thread as the platform does,
 * when the harness says so (prepareWaiting), so a test decides what happens meanwhile.
 */
public class MediaPlayer {
  public interface OnPreparedListener {
    void onPrepared(MediaPlayer player);
  }

  public static final List<String> EVENTS = new ArrayList<>();
  private static final List<MediaPlayer> PREPARING = new ArrayList<>();

  private enum State { IDLE, INITIALIZED, PREPARING, PREPARED, STARTED, PAUSED, STOPPED, RELEASED }

  private OnPreparedListener onPrepared;

  private State state = State.IDLE;
  private String name;
  private boolean looping;

  private void require(boolean ok, String what) {
    if (!ok) throw new IllegalStateException(what + " in state " + state);
  }

  public void setDataSource(FileDescriptor fd, long offset, long length) throws IOException {
    require(state == State.IDLE, "setDataSource");
    synchronized (AssetFileDescriptor.NAMES) {
      name = AssetFileDescriptor.NAMES.get(fd);
    }
    if (name == null || !fd.valid()) throw new IOException("not a readable descriptor");
    state = State.INITIALIZED;
  }

  public void setLooping(boolean loop) {
    looping = loop;
  }

  public void prepare() throws IOException {
    require(state == State.INITIALIZED || state == State.STOPPED, "prepare");
    state = State.PREPARED;
  }

  public void setOnPreparedListener(OnPreparedListener listener) {
    onPrepared = listener;
  }

  public void prepareAsync() {
    require(state == State.INITIALIZED || state == State.STOPPED, "prepareAsync");
    state = State.PREPARING;
    synchronized (PREPARING) {
      PREPARING.add(this);
    }
  }

  /**
   * Finishes every preparation under way, each calling its listener on a thread of its own (as
   * the platform's do, off the thread that asked); a player released meanwhile calls nothing.
   */
  public static void prepareWaiting() {
    List<MediaPlayer> ready;
    synchronized (PREPARING) {
      ready = new ArrayList<>(PREPARING);
      PREPARING.clear();
    }
    for (MediaPlayer p : ready) {
      Thread t = new Thread(() -> {
        if (p.state != State.PREPARING) return;
        p.state = State.PREPARED;
        if (p.onPrepared != null) p.onPrepared.onPrepared(p);
      }, "media-prepared");
      t.start();
      try {
        t.join();
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    }
  }

  public void start() {
    require(state == State.PREPARED || state == State.PAUSED || state == State.STARTED, "start");
    EVENTS.add((state == State.PAUSED ? "resume " : "start ") + name + (looping ? " looping" : ""));
    state = State.STARTED;
  }

  public boolean isPlaying() {
    require(state != State.RELEASED, "isPlaying");
    return state == State.STARTED;
  }

  public void pause() {
    require(state == State.STARTED || state == State.PAUSED, "pause");
    EVENTS.add("pause " + name);
    state = State.PAUSED;
  }

  public void stop() {
    require(state == State.PREPARED || state == State.STARTED || state == State.PAUSED || state == State.STOPPED, "stop");
    EVENTS.add("stop " + name);
    state = State.STOPPED;
  }

  public void release() {
    state = State.RELEASED;
  }
}
