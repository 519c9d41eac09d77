"""What the asset checks share: where things are, and the readers they use."""

import os
import re
import struct

ASSETS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(ASSETS)
PACK = os.path.join(ASSETS, "pack")
PACK_EN = os.path.join(ASSETS, "pack-en")  # the same files, their words in English
PACKS = (PACK, PACK_EN)
MANIFEST = os.path.join(ASSETS, "manifest.txt")

# Folders of the pack, as the game names its paths.
FOLDERS = ("UI", "button", "a", "xiaoguo", "rightdown", "leftdown", "down", "leftup", "plist", "music")
POINTER_SETS = ("rightdown", "leftdown", "down", "leftup")
EXTENSIONS = (".png", ".mp3", ".plist", ".avi")


def manifest_paths(path=MANIFEST):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def pack_files(root=PACK):
    out = []
    for base, _, files in os.walk(root):
        for name in files:
            out.append(os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/"))
    return sorted(out)


# ---- string literals of the C++ sources ------------------------------------

_LITERAL = re.compile(r'(?<![A-Za-z0-9_])(?:u8)?"((?:[^"\\\n]|\\.)*)"')
_ASSET = re.compile(r"^(?:assets/pack/)?((?:%s)/[^\s\"]*)$" % "|".join(FOLDERS))


def literals(text):
    """The contents of the ordinary string literals of a C++ source (comments are read too)."""
    return [m.group(1) for m in _LITERAL.finditer(text)]


def named_paths(text):
    """Asset paths (or path patterns) that a source names, without the pack's own prefix."""
    out = []
    for lit in literals(text):
        m = _ASSET.match(lit)
        if m:
            out.append(m.group(1))
    return out


def sources(dirs):
    for d in dirs:
        for base, _, files in os.walk(d):
            for name in sorted(files):
                if name.endswith((".cpp", ".cc", ".h", ".hpp", ".inc")):
                    yield os.path.join(base, name)


def missing(names, present):
    """Which of the named paths the pack cannot serve.

    A name is one of: a file path ("UI/kuang.png"); the folder of a pointer set
    ("rightdown/"), which needs frames 1.png to 6.png; a pattern with a printf
    number ("leftup/%d.png"), which needs frames 1 to 6 for a pointer set and
    at least one match elsewhere. A bare folder of another kind names nothing.
    """
    present = set(present)
    lacking = []
    for name in names:
        folder = name.split("/", 1)[0]
        if name.endswith("/"):
            if folder in POINTER_SETS:
                lacking += [name + "%d.png" % i for i in range(1, 7) if name + "%d.png" % i not in present]
            continue
        if "%d" in name or "%i" in name:
            pattern = name.replace("%i", "%d")
            wanted = [pattern % i for i in range(1, 7)] if folder in POINTER_SETS else None
            if wanted:
                lacking += [w for w in wanted if w not in present]
            elif not any(pattern % i in present for i in range(0, 100)):
                lacking.append(name)
            continue
        if not name.endswith(EXTENSIONS):
            continue  # a prefix or a folder, not a file
        if name not in present:
            lacking.append(name)
    return sorted(set(lacking))


# ---- MP3 frames -----------------------------------------------------------------

_BITRATES = {  # (version bits, layer bits) -> kbps by index; layer III only
    3: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],   # MPEG-1
    2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],        # MPEG-2
    0: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],        # MPEG-2.5
}
_RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


class Mp3Error(ValueError):
    pass


def mp3_frames(data):
    """Walk the MPEG audio layer III frames of a file: [(offset, length, sample rate, samples)].

    Raises Mp3Error when the frames do not chain from the first to the end of
    the data (an ID3v2 tag before them and an ID3v1 tag after them are allowed).
    """
    pos = 0
    if data[:3] == b"ID3" and len(data) >= 10:
        size = data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9]
        pos = 10 + size
    end = len(data) - (128 if data[-128:-125] == b"TAG" else 0)
    frames = []
    while pos < end:
        if end - pos < 4:
            raise Mp3Error("%d stray bytes at the end" % (end - pos))
        h = struct.unpack(">I", data[pos:pos + 4])[0]
        if h >> 21 != 0x7FF:
            raise Mp3Error("no frame sync at byte %d" % pos)
        version = (h >> 19) & 3
        layer = (h >> 17) & 3
        br_index = (h >> 12) & 15
        sr_index = (h >> 10) & 3
        padding = (h >> 9) & 1
        if version == 1 or layer != 1 or br_index in (0, 15) or sr_index == 3:
            raise Mp3Error("not a valid layer III header at byte %d" % pos)
        kbps = _BITRATES[version][br_index]
        rate = _RATES[version][sr_index]
        samples = 1152 if version == 3 else 576
        length = samples // 8 * kbps * 1000 // rate + padding
        frames.append((pos, length, rate, samples))
        pos += length
    if pos != end:
        raise Mp3Error("the last frame runs past the end")
    if not frames:
        raise Mp3Error("no frames")
    return frames


def mp3_seconds(data):
    """Playing time from the frames, the leading info frame (Xing/Info) not counted."""
    frames = mp3_frames(data)
    first_off, first_len = frames[0][0], frames[0][1]
    head = data[first_off:first_off + first_len]
    audio = frames[1:] if (b"Info" in head or b"Xing" in head) else frames
    return sum(s for _, _, _, s in audio) / float(frames[0][2])
