"""Sound effects and the two music loops, synthesised here and encoded to MP3 with lame.

Everything is mono at 22 050 Hz. The loops are rendered onto a ring of exactly
one loop's samples: a note that rings past the end continues at the start, and
the reverb is a circular convolution, so the last sample runs straight into the
first. lame records its encoder delay and padding in the stream's info frame,
which gapless decoders use to cut the loop exactly.
"""

import os
import subprocess
import tempfile
import wave

import numpy as np

from .registry import asset

RATE = 22050
LAME = "/usr/bin/lame"


def encode(samples, kbps=48):
    """Float samples in -1..1 -> the bytes of a CBR mono MP3."""
    pcm = np.round(np.clip(samples, -1, 1) * 32767).astype("<i2")
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "in.wav")
        mp3_path = os.path.join(tmp, "out.mp3")
        with wave.open(wav_path, "wb") as wf:
            wf.setnchannels(1)
            wf.setsampwidth(2)
            wf.setframerate(RATE)
            wf.writeframes(pcm.tobytes())
        subprocess.run([LAME, "--quiet", "--noreplaygain", "-m", "m", "-b", str(kbps), "-q", "2",
                        wav_path, mp3_path], check=True)
        with open(mp3_path, "rb") as f:
            return f.read()


# ---- building blocks --------------------------------------------------------

def t_axis(dur):
    return np.arange(int(round(dur * RATE))) / RATE


def env(t, attack=0.005, decay=0.2, hold=0.0):
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    d = np.exp(-np.maximum(t - attack - hold, 0) / max(decay, 1e-4))
    return a * d


def sweep(t, f0, f1, curve=1.0):
    """Phase of a tone gliding from f0 to f1 over the length of t (exponential glide)."""
    dur = t[-1] if len(t) > 1 else 1.0
    k = (t / dur) ** curve
    f = f0 * (f1 / f0) ** k
    return 2 * np.pi * np.cumsum(f) / RATE


def tone(freq, dur, partials=((1, 1.0),), attack=0.004, decay=0.25, vibrato=0.0, vib_rate=5.5):
    t = t_axis(dur)
    out = np.zeros_like(t)
    ph = 2 * np.pi * freq * t
    if vibrato:
        ph = ph + vibrato * np.sin(2 * np.pi * vib_rate * t)
    for mult, amp in partials:
        out += amp * np.sin(ph * mult)
    return out * env(t, attack, decay)


def band_noise(n, lo, hi, seed):
    """White noise kept between lo and hi Hz (done in the frequency domain)."""
    rng = np.random.default_rng(seed)
    x = rng.standard_normal(n)
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(n, 1.0 / RATE)
    mask = ((f >= lo) & (f <= hi)).astype(float)
    y = np.fft.irfft(spectrum * mask, n)
    return y / (np.max(np.abs(y)) + 1e-9)


def lowpass(x, cutoff):
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    return np.fft.irfft(spectrum / (1 + (f / cutoff) ** 4), len(x))


def fade_tail(x, ms=8.0):
    """End a sound at silence: a note cut off while still ringing would click."""
    n = min(len(x), int(ms / 1000.0 * RATE))
    if n > 1:
        x = x.copy()
        x[-n:] *= np.linspace(1, 0, n) ** 2
    return x


def mix(*parts):
    """Sum sounds, each (start in seconds, samples), every one faded out at its end."""
    n = max(len(p) for _, p in parts)
    out = np.zeros(n)
    for at, p in parts:
        p = fade_tail(p)
        i = int(round(at * RATE))
        if i + len(p) > len(out):
            out = np.concatenate([out, np.zeros(i + len(p) - len(out))])
        out[i:i + len(p)] += p
    return out


def finish(x, peak=0.85, fade=0.01):
    x = x - np.mean(x)
    n = int(fade * RATE)
    if n and len(x) > 2 * n:
        x[-n:] *= np.linspace(1, 0, n)
        x[:16] *= np.linspace(0, 1, 16)
    m = np.max(np.abs(x)) + 1e-9
    return x * (peak / m)


def note_hz(name):
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    base = names[name[0]]
    i = 1
    if name[i] in "#b":
        base += 1 if name[i] == "#" else -1
        i += 1
    octave = int(name[i:])
    return 440.0 * 2 ** ((base + 12 * (octave - 4)) / 12.0)


BELL = ((1, 1.0), (2.0, 0.35), (3.01, 0.18), (4.2, 0.08))
GLASS = ((1, 1.0), (2.76, 0.45), (5.40, 0.25), (8.93, 0.1))
MARIMBA = ((1, 1.0), (3.93, 0.22), (9.2, 0.05))


# ---- the effects --------------------------------------------------------------

@asset("music/click.mp3")
def click():
    t = t_axis(0.07)
    body = np.sin(sweep(t, 1900, 1100)) * env(t, 0.001, 0.018)
    tick = band_noise(len(t), 2500, 8000, 1) * env(t, 0.0005, 0.004) * 0.4
    return encode(finish(body + tick, 0.7))


@asset("music/click.avi")
def start_chime():
    """The second sound of the new-game button: a quick rising chime with a breath of air."""
    a = tone(note_hz("E6"), 0.3, BELL, decay=0.09)
    b = tone(note_hz("B6"), 0.3, BELL, decay=0.12)
    air = band_noise(int(0.25 * RATE), 3000, 9000, 2) * env(t_axis(0.25), 0.06, 0.06) * 0.15
    return encode(finish(mix((0, a * 0.7), (0.06, b * 0.8), (0, air)), 0.7))


@asset("music/321.mp3")
def count_beep():
    x = tone(880.0, 0.35, BELL, attack=0.003, decay=0.12)
    return encode(finish(x, 0.75))


@asset("music/V_ready.mp3")
def ready():
    a = tone(note_hz("A5"), 0.5, BELL, decay=0.1)
    b = tone(note_hz("E6"), 0.6, BELL, decay=0.22)
    sp = tone(note_hz("A7"), 0.3, GLASS, decay=0.08) * 0.25
    return encode(finish(mix((0, a * 0.8), (0.1, b), (0.14, sp)), 0.8))


@asset("music/xiaochu.mp3")
def pop():
    t = t_axis(0.28)
    bubble = np.sin(sweep(t[:int(0.12 * RATE)], 950, 260, 0.6)) * env(t[:int(0.12 * RATE)], 0.001, 0.035)
    snap = band_noise(int(0.02 * RATE), 1500, 7000, 3) * env(t_axis(0.02), 0.0005, 0.004) * 0.5
    sparkle = tone(note_hz("E7"), 0.25, GLASS, decay=0.05) * 0.22
    return encode(finish(mix((0, bubble), (0, snap), (0.025, sparkle)), 0.8))


@asset("music/bingdongxiaochu.mp3")
def frozen_pop():
    n = int(0.45 * RATE)
    t = t_axis(0.45)
    crack = band_noise(n, 2500, 10000, 4) * env(t, 0.001, 0.03)
    crack2 = band_noise(n, 1800, 8000, 5) * env(t, 0.001, 0.02)
    glass = sum(tone(f, 0.45, GLASS, decay=d) * a for f, d, a in ((1960, 0.12, 0.35), (2637, 0.09, 0.3),
                                                                  (3520, 0.07, 0.2)))
    return encode(finish(mix((0, crack * 0.7), (0.045, crack2 * 0.5), (0.01, glass)), 0.8))


@asset("music/zhadan.mp3")
def bomb():
    dur = 0.95
    t = t_axis(dur)
    boom = np.sin(sweep(t, 120, 38, 0.5)) * env(t, 0.002, 0.28)
    rumble = lowpass(band_noise(len(t), 20, 900, 6), 400) * env(t, 0.003, 0.35)
    rumble /= np.max(np.abs(rumble)) + 1e-9
    crackle = band_noise(len(t), 1000, 6000, 7) * env(t, 0.001, 0.06) * 0.5
    return encode(finish(boom * 0.9 + rumble * 0.8 + crackle, 0.9))


@asset("music/air.mp3")
def air_strike():
    dur = 0.8
    n = int(dur * RATE)
    t = t_axis(dur)
    # a jet passing over: noise whose band sweeps up and back down
    jet = np.zeros(n)
    seg = n // 8
    for k in range(8):
        c = 400 + 2200 * np.sin(np.pi * (k + 0.5) / 8)
        part = band_noise(n, c * 0.6, c * 1.4, 10 + k)
        w = np.exp(-0.5 * ((np.arange(n) - (k + 0.5) * seg) / (seg * 0.7)) ** 2)
        jet += part * w
    jet *= np.sin(np.pi * t / dur) ** 1.5
    booms = []
    for k, at in enumerate((0.55, 0.72, 0.86)):
        bt = t_axis(0.5)
        b = np.sin(sweep(bt, 140, 45, 0.5)) * env(bt, 0.002, 0.14)
        b += lowpass(band_noise(len(bt), 30, 1200, 20 + k), 500) * env(bt, 0.002, 0.15) * 3
        booms.append((at, b * (0.8 - 0.15 * k)))
    return encode(finish(mix((0, jet * 0.55), *booms), 0.9))


@asset("music/ice.mp3")
def freeze():
    notes = ["C6", "E6", "G6", "B6", "D7", "G7"]
    parts = [(0.07 * i, tone(note_hz(nm), 0.6, GLASS, decay=0.16) * (0.8 - 0.07 * i)) for i, nm in enumerate(notes)]
    air = band_noise(int(1.0 * RATE), 4000, 10000, 30) * env(t_axis(1.0), 0.25, 0.25) * 0.18
    shimmer = tone(note_hz("G7"), 1.0, GLASS, attack=0.3, decay=0.3, vibrato=0.8, vib_rate=9) * 0.2
    return encode(finish(mix(*parts, (0, air), (0.1, shimmer)), 0.8))


@asset("music/jiechu.mp3")
def thaw():
    t = t_axis(0.6)
    glide = np.sin(sweep(t, 1400, 500, 0.8)) * env(t, 0.02, 0.25) * 0.5
    glide += np.sin(2 * sweep(t, 1400, 500, 0.8)) * env(t, 0.02, 0.2) * 0.15
    drips = []
    for k, (at, f) in enumerate(((0.3, 1200), (0.45, 900), (0.62, 1100), (0.75, 800))):
        dt = t_axis(0.15)
        d = np.sin(sweep(dt, f * 0.7, f * 1.6, 0.7)) * env(dt, 0.001, 0.03)
        drips.append((at, d * 0.6))
    return encode(finish(mix((0, glide), *drips), 0.8))


@asset("music/fail.mp3")
def game_over():
    parts = []
    for i, (nm, dur) in enumerate((("G4", 0.3), ("F#4", 0.3), ("F4", 0.3), ("E4", 0.9))):
        f = note_hz(nm)
        t = t_axis(dur + 0.25)
        ph = 2 * np.pi * f * t + 0.25 * np.sin(2 * np.pi * 5.0 * t) * (i == 3)
        x = sum(np.sin(ph * k) / k ** 1.3 for k in range(1, 8))
        x = lowpass(x, 1400) * env(t, 0.03, dur * 0.55, hold=dur * 0.3)
        parts.append((0.32 * i, x))
    return encode(finish(mix(*parts), 0.55))


@asset("music/buydaojv.mp3")
def purchase():
    def sq(f, dur, decay):
        t = t_axis(dur)
        x = sum(np.sin(2 * np.pi * f * k * t) / k for k in (1, 3, 5, 7))
        return x * env(t, 0.002, decay)
    a = sq(note_hz("B5"), 0.09, 0.05)
    b = sq(note_hz("E6"), 0.45, 0.16)
    ring = tone(note_hz("E7"), 0.4, GLASS, decay=0.1) * 0.25
    return encode(finish(mix((0, a * 0.7), (0.08, b * 0.7), (0.08, ring)), 0.75))


@asset("music/baoxiang.mp3")
def chest():
    notes = ["C5", "E5", "G5", "C6", "E6", "G6", "C7"]
    parts = [(0.06 * i, tone(note_hz(nm), 0.7, BELL, decay=0.2) * (0.6 + 0.05 * i)) for i, nm in enumerate(notes)]
    sparkle = []
    rng = np.random.default_rng(40)
    for k in range(10):
        f = 3000 + rng.random() * 3000
        sparkle.append((0.35 + 0.06 * k, tone(f, 0.15, GLASS, decay=0.04) * 0.18))
    chord = sum(tone(note_hz(nm), 1.0, MARIMBA, attack=0.02, decay=0.4) for nm in ("C5", "E5", "G5")) * 0.3
    return encode(finish(mix(*parts, *sparkle, (0.45, chord)), 0.8))


# ---- the music loops ----------------------------------------------------------

class Loop:
    """A ring of samples one loop long; everything added to it wraps around."""

    def __init__(self, bpm, bars, beats_per_bar=4):
        self.beat = 60.0 / bpm
        self.n = int(round(bars * beats_per_bar * self.beat * RATE))
        self.buf = np.zeros(self.n)

    def add(self, beat, x, gain=1.0):
        x = fade_tail(x)
        i = int(round(beat * self.beat * RATE)) % self.n
        idx = (np.arange(len(x)) + i) % self.n
        np.add.at(self.buf, idx, x * gain)

    def reverb(self, seconds=1.2, wet=0.18, seed=50):
        n = self.n
        m = int(seconds * RATE)
        rng = np.random.default_rng(seed)
        ir = rng.standard_normal(m) * np.exp(-np.arange(m) / (0.25 * RATE))
        ir = lowpass(ir, 3500)
        ir /= np.sqrt(np.sum(ir ** 2)) + 1e-9
        full = np.zeros(n)
        full[:m] = ir
        wetsig = np.fft.irfft(np.fft.rfft(self.buf) * np.fft.rfft(full), n)
        self.buf = self.buf + wet * wetsig * (np.max(np.abs(self.buf)) / (np.max(np.abs(wetsig)) + 1e-9))


def pluck(f, dur, bright=0.6, decay=0.35):
    t = t_axis(dur)
    x = np.sin(2 * np.pi * f * t) + bright * 0.5 * np.sin(4 * np.pi * f * t) * np.exp(-t / (decay * 0.4))
    x += bright * 0.2 * np.sin(6 * np.pi * f * t) * np.exp(-t / (decay * 0.25))
    return x * env(t, 0.003, decay)


def pad(freqs, dur):
    t = t_axis(dur)
    x = sum(np.sin(2 * np.pi * f * t) + 0.3 * np.sin(4 * np.pi * f * t + 0.5) for f in freqs)
    e = np.clip(t / 0.25, 0, 1) * np.clip((dur - t) / 0.3, 0, 1)
    return x * e / len(freqs)


def bass(f, dur):
    t = t_axis(dur)
    x = np.sin(2 * np.pi * f * t) + 0.25 * np.sin(4 * np.pi * f * t)
    return x * env(t, 0.006, dur * 0.6)


def kick():
    t = t_axis(0.25)
    return np.sin(sweep(t, 130, 45, 0.4)) * env(t, 0.001, 0.08)


def hat(seed):
    n = int(0.05 * RATE)
    return band_noise(n, 6000, 10000, seed) * env(t_axis(0.05), 0.0005, 0.012)


def snare(seed):
    t = t_axis(0.18)
    return band_noise(len(t), 800, 7000, seed) * env(t, 0.001, 0.05) + 0.4 * np.sin(2 * np.pi * 190 * t) * env(t, 0.001, 0.04)


CHORDS = {
    "C": ["C4", "E4", "G4"], "Am": ["A3", "C4", "E4"], "F": ["F3", "A3", "C4"], "G": ["G3", "B3", "D4"],
    "Em": ["E3", "G3", "B3"], "Dm": ["D3", "F3", "A3"],
}


def menu_loop():
    """Menu loop: 105 beats a minute, 8 bars; a gentle marimba over warm pads."""
    lp = Loop(105, 8)
    prog = ["C", "Am", "F", "G", "C", "Am", "F", "G"]
    melody = [("E5", 0, 1.5), ("G5", 1.5, 0.5), ("A5", 2, 1), ("G5", 3, 1),
              ("E5", 4, 1), ("C5", 5, 1), ("D5", 6, 1.5), ("E5", 7.5, 0.5),
              ("C5", 8, 1.5), ("D5", 9.5, 0.5), ("E5", 10, 1), ("G5", 11, 1),
              ("D5", 12, 2), ("B4", 14, 2),
              ("E5", 16, 1.5), ("G5", 17.5, 0.5), ("A5", 18, 1), ("C6", 19, 1),
              ("A5", 20, 1), ("G5", 21, 1), ("E5", 22, 2),
              ("F5", 24, 1), ("E5", 25, 1), ("D5", 26, 1), ("C5", 27, 1),
              ("D5", 28, 2), ("G4", 30, 2)]
    for bar, ch in enumerate(prog):
        notes = [note_hz(n) for n in CHORDS[ch]]
        lp.add(bar * 4, pad(notes, 4 * lp.beat + 0.3), 0.22)
        lp.add(bar * 4, bass(notes[0] / 2, 1.8 * lp.beat), 0.45)
        lp.add(bar * 4 + 2, bass(notes[0] / 2 * 1.5 if ch != "G" else notes[0] / 2, 1.8 * lp.beat), 0.35)
        for k in range(8):
            f = notes[[0, 1, 2, 1, 0, 2, 1, 2][k]] * 2
            lp.add(bar * 4 + k * 0.5, pluck(f, 0.6, 0.3, 0.22), 0.16)
    for nm, at, ln in melody:
        lp.add(at, pluck(note_hz(nm), ln * lp.beat + 0.4, 0.5, 0.3 + 0.1 * ln), 0.32)
    for k in range(32):
        lp.add(k + 0.5, hat(100 + k % 4), 0.05)
    lp.reverb(1.2, 0.22)
    return finish(lp.buf, 0.6, fade=0)


def game_loop():
    """Game loop: 126 beats a minute, 8 bars; bouncy bass, plucked lead and a light kit."""
    lp = Loop(126, 8)
    prog = ["F", "G", "Em", "Am", "F", "G", "C", "C"]
    lead = [("A5", 0, 0.5), ("C6", 0.5, 0.5), ("A5", 1, 0.5), ("G5", 1.5, 1), ("F5", 2.5, 0.5), ("G5", 3, 1),
            ("B5", 4, 0.5), ("D6", 4.5, 0.5), ("B5", 5, 0.5), ("A5", 5.5, 1), ("G5", 6.5, 0.5), ("A5", 7, 1),
            ("G5", 8, 0.5), ("B5", 8.5, 0.5), ("G5", 9, 0.5), ("E5", 9.5, 1), ("D5", 10.5, 0.5), ("E5", 11, 1),
            ("A5", 12, 0.5), ("C6", 12.5, 0.5), ("E6", 13, 1), ("D6", 14, 1), ("C6", 15, 1),
            ("A5", 16, 0.5), ("C6", 16.5, 0.5), ("F6", 17, 1), ("E6", 18, 0.5), ("D6", 18.5, 0.5), ("C6", 19, 1),
            ("B5", 20, 0.5), ("D6", 20.5, 0.5), ("G6", 21, 1), ("F6", 22, 0.5), ("E6", 22.5, 0.5), ("D6", 23, 1),
            ("E6", 24, 1), ("D6", 25, 0.5), ("C6", 25.5, 0.5), ("G5", 26, 1), ("E5", 27, 1),
            ("C6", 28, 2), ("G5", 30, 1), ("E5", 31, 1)]
    for bar, ch in enumerate(prog):
        notes = [note_hz(n) for n in CHORDS[ch]]
        lp.add(bar * 4, pad(notes, 4 * lp.beat + 0.2), 0.14)
        for k in range(8):
            f = notes[0] / 2 * (2 if k % 2 else 1)
            lp.add(bar * 4 + k * 0.5, bass(f, 0.45 * lp.beat), 0.42)
        for k in (0.5, 1.5, 2.5, 3.5):
            lp.add(bar * 4 + k, pad(notes, 0.22) * env(t_axis(0.22), 0.002, 0.06), 0.25)
        for k in (0, 2):
            lp.add(bar * 4 + k, kick(), 0.55)
        for k in (1, 3):
            lp.add(bar * 4 + k, snare(200 + bar), 0.22)
        for k in range(8):
            lp.add(bar * 4 + k * 0.5, hat(300 + k), 0.07 if k % 2 else 0.04)
    for nm, at, ln in lead:
        lp.add(at, pluck(note_hz(nm), ln * lp.beat + 0.25, 0.7, 0.18 + 0.08 * ln), 0.3)
    lp.reverb(0.9, 0.15)
    return finish(lp.buf, 0.65, fade=0)


def loop_samples(name):
    """The samples of one loop ("menu" or "game") before encoding: exactly one period."""
    return {"menu": menu_loop, "game": game_loop}[name]()


@asset("music/bg.mp3")
def menu_music():
    return encode(menu_loop(), kbps=56)


@asset("music/musicbg.mp3")
def game_music():
    return encode(game_loop(), kbps=56)
