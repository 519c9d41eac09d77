package android.media;

import android.content.res.AssetFileDescriptor;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** Plays nothing: it records what the app asks of it ("load NAME", "play NAME", ...). */
public class SoundPool {
  public interface OnLoadCompleteListener {
    void onLoadComplete(SoundPool soundPool, int sampleId, int status);
  }

  public static final List<String> EVENTS = new ArrayList<>();

  private final Map<Integer, String> sounds = new HashMap<>();
  private final Map<Integer, String> streams = new HashMap<>();
  private OnLoadCompleteListener listener;
  private int nextSound = 1;
  private int nextStream = 1;

  private SoundPool() {}

  public static class Builder {
    public Builder setMaxStreams(int n) {
      return this;
    }

    public Builder setAudioAttributes(AudioAttributes attributes) {
      return this;
    }

    public SoundPool build() {
      return new SoundPool();
    }
  }

  public void setOnLoadCompleteListener(OnLoadCompleteListener l) {
    listener = l;
  }

  public int load(AssetFileDescriptor fd, int priority) {
    String name;
    synchronized (AssetFileDescriptor.NAMES) {
      name = AssetFileDescriptor.NAMES.get(fd.getFileDescriptor());
    }
    int id = nextSound++;
    sounds.put(id, name);
    EVENTS.add("load " + name);
    if (listener != null) listener.onLoadComplete(this, id, 0);
    return id;
  }

  public int play(int sound, float left, float right, int priority, int loop, float rate) {
    String name = sounds.get(sound);
    if (name == null) return 0;
    int stream = nextStream++;
    streams.put(stream, name);
    EVENTS.add("play " + name);
    return stream;
  }

  public void autoPause() {
    EVENTS.add("autoPause");
  }

  public void autoResume() {
    EVENTS.add("autoResume");
  }

  public void stop(int stream) {
    EVENTS.add("stop " + streams.remove(stream));
  }
}
