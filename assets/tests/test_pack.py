#!/usr/bin/python3
"""The pack's files are what the game cuts, places and plays.

Pictures decode; the sheets whose cells the code cuts have those cells, each
with a picture in it; overlays that lie over the board leave the board to be
seen; particle descriptions parse and name a texture of the pack; sounds are
MP3 streams of sensible length.
"""

import os
import plistlib
import shutil
import subprocess
import sys
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packlib as L  # noqa: E402

# Board cell centres on screen in play, and the waiting row (design points, origin bottom-left).
CELLS = [(55 + 53 * c, 257 + 53 * r) for c in range(8) for r in range(9)]
WAITING = [(55 + 53 * c, 196) for c in range(8)]


def picture(path):
    img = Image.open(os.path.join(L.PACK, path))
    img.load()
    return img


def alpha(path):
    return np.asarray(picture(path).convert("RGBA"), dtype=np.float64)[..., 3] / 255.0


def at_screen(a, centre, point):
    """Alpha of a picture centred at `centre` (screen points) under screen point `point`."""
    h, w = a.shape
    x = int(round(point[0] - (centre[0] - w / 2.0)))
    y = int(round((centre[1] + h / 2.0) - point[1]))
    return a[y, x]


class Pictures(unittest.TestCase):
    def test_every_picture_decodes(self):
        pngs = [p for p in L.pack_files() if p.endswith(".png")]
        self.assertGreater(len(pngs), 150)
        for p in pngs:
            with self.subTest(p=p):
                img = picture(p)
                self.assertEqual(img.format, "PNG")
                self.assertIn(img.mode, ("RGB", "RGBA"))
                self.assertGreater(img.width * img.height, 0)

    def test_sizes_the_code_relies_on(self):
        table = [
            ("UI/Expression1.png", (350, 280)),
            ("button/buttond.png", (400, 300)),
            ("button/noDo.png", (400, 300)),
            ("UI/small-yellow-font.png", (280, 49)),
            ("UI/numberbai.png", (280, 50)),
            ("UI/yingying.png", (480, 854)),
            ("UI/yingying1.png", (480, 854)),
            ("UI/bottom.png", (480, 854)),
            ("UI/gamebroad.png", (480, 854)),
            ("UI/480.png", (480, 854)),
        ]
        for path, size in table:
            with self.subTest(path=path):
                self.assertEqual(picture(path).size, size)

    def _cells_have_pictures(self, path, w, h, origins, min_cover):
        a = alpha(path)
        for (x, y) in origins:
            cell = a[y:y + h, x:x + w]
            self.assertEqual(cell.shape, (h, w), "%s: cell (%d, %d) lies outside the picture" % (path, x, y))
            with self.subTest(path=path, cell=(x, y)):
                self.assertGreater(np.mean(cell > 0.5), min_cover, "cell (%d, %d) is nearly empty" % (x, y))
        return a

    def test_tile_sheet_has_twenty_filled_cells_that_differ(self):
        origins = [(70 * (n % 5), 70 * (n // 5)) for n in range(20)]
        self._cells_have_pictures("UI/Expression1.png", 70, 70, origins, 0.45)
        rgb = np.asarray(picture("UI/Expression1.png").convert("RGBA"), dtype=np.float64)
        cells = [rgb[y:y + 70, x:x + 70] for x, y in origins]
        for i in range(20):
            for j in range(i + 1, 20):
                self.assertGreater(np.mean(np.abs(cells[i] - cells[j])), 8, "tiles %d and %d look alike" % (i, j))

    def test_tile_colours_stay_apart_in_greyscale(self):
        """In a greyscale picture each plain colour keeps its own lightness and shape."""
        img = picture("UI/Expression1.png").convert("RGBA")
        grey = np.asarray(img.convert("L"), dtype=np.float64)
        a = np.asarray(img, dtype=np.float64)[..., 3] / 255.0
        lights, shapes = [], []
        for n in range(5):
            g, m = grey[0:70, 70 * n:70 * n + 70], a[0:70, 70 * n:70 * n + 70]
            lights.append(np.sum(g * m) / np.sum(m))
            shapes.append(m > 0.5)
        order = sorted(lights)
        self.assertGreater(min(b - a_ for a_, b in zip(order, order[1:])), 15, "lightness too close: %s" % lights)
        for i in range(5):
            for j in range(i + 1, 5):
                differ = np.mean(shapes[i] != shapes[j])
                self.assertGreater(differ, 0.08, "colours %d and %d have nearly the same silhouette" % (i, j))

    def test_prop_sheets_have_every_cell_the_game_cuts(self):
        origins = [(x, y) for x in (0, 100, 200, 300) for y in (0, 100, 200)]
        for path in ("button/buttond.png", "button/noDo.png"):
            self._cells_have_pictures(path, 100, 100, origins, 0.3)
        a = np.asarray(picture("button/buttond.png").convert("RGB"), dtype=np.float64)
        for x, y in ((200, 0), (200, 100), (200, 200), (300, 0)):
            with self.subTest(blink_cell=(x, y)):
                lit, normal = a[y:y + 100, x:x + 100], a[y:y + 100, 0:100]
                self.assertGreater(np.mean(np.abs(lit - normal)), 4, "the blink cell looks like the normal one")

    def test_digit_strips_have_ten_cells_that_stay_in_their_cells(self):
        for path, cw, ch in (("UI/small-yellow-font.png", 28, 49), ("UI/numberbai.png", 28, 50),
                             ("UI/numberbai.png", 28, 49)):
            a = self._cells_have_pictures(path, cw, ch, [(28 * d, 0) for d in range(10)], 0.12)
            with self.subTest(path=path, cell=(cw, ch)):
                # nothing crosses from one cell into the next, and a cut of 28 x ch keeps the digit whole
                edges = a[:ch, [28 * d for d in range(10)] + [28 * d + 27 for d in range(10)]]
                self.assertLess(edges.max(), 0.2)
                self.assertLess(a[ch - 1:, :].max() if ch < a.shape[0] else a[-1, :].max(), 0.2)
        strip = np.asarray(picture("UI/small-yellow-font.png").convert("RGBA"), dtype=np.float64)
        cells = [strip[:, 28 * d:28 * d + 28] for d in range(10)]
        for i in range(10):
            for j in range(i + 1, 10):
                self.assertGreater(np.mean(np.abs(cells[i] - cells[j])), 10, "digits %d and %d look alike" % (i, j))

    def test_pointer_sets_have_six_frames_that_move(self):
        for folder in L.POINTER_SETS:
            frames = [np.asarray(picture("%s/%d.png" % (folder, i)).convert("RGBA"), dtype=np.float64)
                      for i in range(1, 7)]
            with self.subTest(folder=folder):
                self.assertEqual(len({f.shape for f in frames}), 1, "frames of one set differ in size")
                for i in range(5):
                    self.assertGreater(np.mean(np.abs(frames[i] - frames[i + 1])), 0.3, "frame %d = %d" % (i + 1, i + 2))

    def test_overlays_are_translucent_and_dark(self):
        for path, lo, hi in (("UI/yingying.png", 0.4, 0.85), ("UI/yingying1.png", 0.55, 0.95)):
            img = np.asarray(picture(path).convert("RGBA"), dtype=np.float64) / 255.0
            with self.subTest(path=path):
                self.assertTrue(lo <= img[427, 240, 3] <= hi, "alpha %.2f" % img[427, 240, 3])
                self.assertLess(img[..., :3].max(), 0.3)
        self.assertGreater(alpha("UI/yingying1.png")[427, 240], alpha("UI/yingying.png")[427, 240],
                           "the guide's overlay should be the darker one")

    def test_pictures_over_the_board_leave_its_cells_visible(self):
        # picture, its centre on screen, the most alpha allowed at a cell centre
        table = [
            ("UI/kuang.png", (240, 423), 0.0),
            ("UI/bottom.png", (240, 427), 0.0),
            ("UI/iceKuang.png", (240, 435.5), 0.35),
            ("UI/super.png", (240, 430.5), 0.2),
            ("a/3.png", (240, 430.5), 0.2),
            ("a/4.png", (240, 430.5), 0.2),
            ("a/5.png", (240, 430.5), 0.2),
        ]
        for path, centre, most in table:
            a = alpha(path)
            with self.subTest(path=path):
                worst = max(at_screen(a, centre, p) for p in CELLS + WAITING)
                self.assertLessEqual(worst, most)
        veil = alpha("UI/xiaoyy.png")
        for p in WAITING:
            self.assertTrue(0.1 < at_screen(veil, (242.3, 195), p) < 0.8, "the waiting row's veil hides or misses it")

    def test_board_frame_surrounds_the_board(self):
        a = alpha("UI/kuang.png")
        left = min(x for x, _ in CELLS) - 31.5
        right = max(x for x, _ in CELLS) + 31.5
        top = max(y for _, y in CELLS) + 31.5
        bottom = 196 - 31.5
        for point in ((left - 8, 469), (right + 8, 469), (240, top + 7), (240, bottom - 6)):
            with self.subTest(point=point):
                self.assertGreater(at_screen(a, (240, 423), point), 0.9)


REQUIRED_KEYS = {
    "emitterType", "duration", "maxParticles", "particleLifespan", "particleLifespanVariance", "speed",
    "speedVariance", "angle", "angleVariance", "gravityx", "gravityy", "startColorRed", "startColorGreen",
    "startColorBlue", "startColorAlpha", "startColorVarianceRed", "startColorVarianceGreen",
    "startColorVarianceBlue", "startColorVarianceAlpha", "finishColorRed", "finishColorGreen", "finishColorBlue",
    "finishColorAlpha", "startParticleSize", "startParticleSizeVariance", "finishParticleSize",
    "sourcePositionVariancex", "sourcePositionVariancey", "radialAcceleration", "tangentialAcceleration",
    "blendFuncSource", "blendFuncDestination", "textureFileName", "rotationStart", "rotationEnd",
}
GL_BLEND = {0, 1, 0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307}


class EnglishPack(unittest.TestCase):
    """The English pack is the Chinese pack with the words of its pictures in English."""

    def test_it_has_the_same_files_at_the_same_sizes(self):
        self.assertEqual(L.pack_files(L.PACK_EN), L.pack_files())
        for p in L.pack_files():
            if p.endswith(".png"):
                with self.subTest(p=p):
                    en = Image.open(os.path.join(L.PACK_EN, p))
                    self.assertEqual(en.size, picture(p).size)
                    self.assertEqual(en.mode, picture(p).mode)

    def test_pictures_with_words_differ_and_the_rest_are_the_same_bytes(self):
        differ = set()
        for p in L.pack_files():
            with open(os.path.join(L.PACK, p), "rb") as a, open(os.path.join(L.PACK_EN, p), "rb") as b:
                if a.read() != b.read():
                    differ.add(p)
        for worded in ("button/Yes.png", "button/No.png", "button/playAgain.png", "UI/Qite.png", "UI/help.png",
                       "UI/Nice.png", "UI/start.png", "button/new-btn.png"):
            self.assertIn(worded, differ)
        for plain in ("UI/Expression1.png", "UI/gamebroad.png", "UI/kuang.png", "music/click.mp3", "a/1.png"):
            self.assertNotIn(plain, differ)
        self.assertFalse([p for p in differ if not p.endswith(".png")], "only pictures have words")

    def test_every_text_of_the_pictures_has_its_english(self):
        sys.path.insert(0, L.ASSETS)
        from gen import lang
        import ast
        missing = []
        for name in sorted(os.listdir(os.path.join(L.ASSETS, "gen"))):
            if name.endswith(".py") and name != "lang.py":
                with open(os.path.join(L.ASSETS, "gen", name), encoding="utf-8") as f:
                    tree = ast.parse(f.read())
                for node in ast.walk(tree):
                    if isinstance(node, ast.Constant) and isinstance(node.value, str) and lang.has_words(node.value):
                        if node.value not in lang.EN or lang.has_words(lang.EN[node.value]):
                            missing.append((name, node.value))
        self.assertEqual(missing, [])


class Particles(unittest.TestCase):
    def descriptions(self):
        return [p for p in L.pack_files() if p.endswith(".plist")]

    def test_descriptions_parse_and_have_the_editor_keys(self):
        plists = self.descriptions()
        self.assertEqual(sorted(plists), ["plist/blue.plist", "plist/green.plist", "plist/ice.plist",
                                          "plist/pop.plist", "plist/red.plist", "plist/yel.plist"])
        for path in plists:
            with self.subTest(path=path):
                with open(os.path.join(L.PACK, path), "rb") as f:
                    self.assertTrue(f.read(64).startswith(b"<?xml"), "not an XML property list")
                with open(os.path.join(L.PACK, path), "rb") as f:
                    d = plistlib.load(f)
                self.assertEqual(sorted(REQUIRED_KEYS - set(d)), [])
                for k in REQUIRED_KEYS - {"textureFileName"}:
                    self.assertIsInstance(d[k], (int, float), k)
                self.assertIn(d["blendFuncSource"], GL_BLEND)
                self.assertIn(d["blendFuncDestination"], GL_BLEND)
                for k in ("startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
                          "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"):
                    self.assertTrue(0 <= d[k] <= 1, k)

    def test_bursts_end_and_their_texture_is_in_the_pack(self):
        for path in self.descriptions():
            with open(os.path.join(L.PACK, path), "rb") as f:
                d = plistlib.load(f)
            with self.subTest(path=path):
                self.assertTrue(0.05 <= d["duration"] <= 0.5, "a burst emits for a short, finite time")
                self.assertTrue(0.3 <= d["particleLifespan"] <= 1.2)
                self.assertGreater(d["maxParticles"], 0)
                emitted = d["duration"] * d["maxParticles"] / d["particleLifespan"]
                self.assertGreaterEqual(emitted, 8, "too few particles leave the emitter")
                self.assertEqual(d["finishColorAlpha"], 0.0, "particles fade out")
                # the texture path is relative to the folder of the description
                tex = os.path.join(os.path.dirname(path), d["textureFileName"]).replace(os.sep, "/")
                self.assertIn(tex, L.pack_files())
                picture(tex)

    def test_tile_bursts_take_their_tile_colour(self):
        sheet = np.asarray(picture("UI/Expression1.png").convert("RGB"), dtype=np.float64) / 255.0
        for colour, path in enumerate(("plist/green.plist", "plist/pop.plist", "plist/blue.plist",
                                       "plist/red.plist", "plist/yel.plist")):
            with open(os.path.join(L.PACK, path), "rb") as f:
                d = plistlib.load(f)
            tile_mean = sheet[20:50, 70 * colour + 20:70 * colour + 50].reshape(-1, 3).mean(axis=0)
            burst = np.array([d["finishColorRed"], d["finishColorGreen"], d["finishColorBlue"]])
            with self.subTest(path=path):
                self.assertEqual(int(np.argmax(burst)), int(np.argmax(tile_mean)),
                                 "burst %s, tile %s" % (burst.round(2), tile_mean.round(2)))


EFFECTS = ["music/321.mp3", "music/V_ready.mp3", "music/air.mp3", "music/baoxiang.mp3",
           "music/bingdongxiaochu.mp3", "music/buydaojv.mp3", "music/click.avi", "music/click.mp3",
           "music/fail.mp3", "music/ice.mp3", "music/jiechu.mp3", "music/xiaochu.mp3", "music/zhadan.mp3"]
LOOPS = ["music/bg.mp3", "music/musicbg.mp3"]


def decode(path):
    """Samples of an MP3 through sox, or None where sox cannot read MP3."""
    sox = shutil.which("sox")
    if not sox:
        return None
    run = subprocess.run([sox, "-t", "mp3", os.path.join(L.PACK, path), "-t", "raw", "-e", "signed", "-b", "16",
                          "-c", "1", "-"], capture_output=True)
    if run.returncode != 0:
        return None
    return np.frombuffer(run.stdout, dtype="<i2").astype(np.float64) / 32768.0


class Sounds(unittest.TestCase):
    def test_every_sound_is_an_mp3_stream_of_its_kind(self):
        sounds = [p for p in L.pack_files() if p.startswith("music/")]
        self.assertEqual(sorted(sounds), sorted(EFFECTS + LOOPS))
        for path in sounds:
            with open(os.path.join(L.PACK, path), "rb") as f:
                data = f.read()
            with self.subTest(path=path):
                secs = L.mp3_seconds(data)
                if path in LOOPS:
                    self.assertTrue(8 <= secs <= 20.5, "%.2f s" % secs)
                else:
                    self.assertTrue(0.04 <= secs <= 2.5, "%.2f s" % secs)

    def test_sounds_decode_to_audible_sound(self):
        for path in EFFECTS + LOOPS:
            x = decode(path)
            if x is None:
                self.skipTest("sox cannot decode MP3 here")
            with self.subTest(path=path):
                self.assertGreater(len(x), 0.03 * 22050)
                self.assertGreater(np.max(np.abs(x)), 0.3, "too quiet")
                self.assertLess(np.max(np.abs(x)), 1.0, "clipped")

    def test_frame_walker_rejects_broken_streams(self):
        with open(os.path.join(L.PACK, "music/click.mp3"), "rb") as f:
            good = f.read()
        frames = L.mp3_frames(good)
        second = frames[1][0]
        for broken in (good[:-7], b"RIFF" + good[4:], good[:second] + b"\0" * 4 + good[second + 4:], b""):
            with self.subTest(length=len(broken)):
                with self.assertRaises(L.Mp3Error):
                    L.mp3_frames(broken)

    def test_music_loops_join_without_a_jump(self):
        """The last sample of a loop runs into its first as smoothly as any two neighbours do."""
        sys.path.insert(0, L.ASSETS)
        from gen import sounds
        for name in ("menu", "game"):
            x = sounds.loop_samples(name)
            with self.subTest(loop=name):
                steps = np.abs(np.diff(x))
                wrap = abs(x[0] - x[-1])
                self.assertLessEqual(wrap, np.percentile(steps, 99.5))
                self.assertGreater(np.max(np.abs(x[:2205])), 0.05, "the loop starts in silence")
                self.assertGreater(np.max(np.abs(x[-2205:])), 0.05, "the loop ends in silence")


if __name__ == "__main__":
    unittest.main(verbosity=2)
