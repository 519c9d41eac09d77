package android.media;

import android.content.res.AssetFileDescriptor;
import java.io.FileDescriptor;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

/** Plays nothing; keeps the platform's state rules (start before prepare throws) and records. */
public class MediaPlayer {
  public static final List<String> EVENTS = new ArrayList<>();

  private enum State { IDLE, INITIALIZED, PREPARED, STARTED, PAUSED, STOPPED, RELEASED }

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
    require(state != State.IDLE && state != State.RELEASED, "stop");
    EVENTS.add("stop " + name);
    state = State.STOPPED;
  }

  public void release() {
    state = State.RELEASED;
  }
}
