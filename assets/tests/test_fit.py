#!/usr/bin/python3
"""Texts keep inside their bubbles, ribbons, buttons and cards, in both languages: the pictures
whose texts ran over their edges (the menu's first guide hint, the help frame's title, the
about box, the locked continue button), the fitting itself, and the generator refusing a pack
with a text out of its room. (The determinism check regenerates both whole packs, so every
text of them passes the same check there.)"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packlib as L  # noqa: E402

sys.path.insert(0, L.ASSETS)
from gen import core as C  # noqa: E402
from gen import lang  # noqa: E402
from gen import widgets as W  # noqa: E402
from gen.registry import make  # noqa: E402

MENDED = ("UI/dianjinewgame.png", "UI/helpkuang.png", "UI/info.png", "button/buneng.png")


def placed_in(path, language):
    lang.set_language(language)
    del C.PLACED[:]
    try:
        make(path)
    finally:
        lang.set_language("zh")
    return list(C.PLACED)


class TextsFitTheirRooms(unittest.TestCase):
    def test_the_mended_pictures_keep_every_text_in_its_room_in_both_languages(self):
        for path in MENDED:
            for language in lang.LANGUAGES:
                with self.subTest(path=path, language=language):
                    placed = placed_in(path, language)
                    self.assertTrue(placed, "the picture draws its texts in rooms")
                    for p in placed:
                        x0, y0, x1, y1 = p["room"]
                        bx0, by0, bx1, by1 = p["box"]
                        self.assertTrue(p["fits"], p)
                        self.assertTrue(x0 - 0.5 <= bx0 and bx1 <= x1 + 0.5 and y0 - 0.5 <= by0 and by1 <= y1 + 0.5, p)

    def test_the_about_box_names_the_programs_version(self):
        with open(os.path.join(L.ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
            version = f.read().split("project(pobbly VERSION ", 1)[1].split()[0]
        for language, line in (("zh", "版本 " + version), ("en", "Version " + version)):
            texts = [p["text"] for p in placed_in("UI/info.png", language)]
            self.assertIn(line, texts, language)

    def test_the_lines_of_one_block_share_one_size_in_english(self):
        for path, lines in (("UI/info.png", ("A light", "Tap touching", "and keep")),
                            ("UI/help.png", ("Hold a group", "(two or more)", "The tiles above"))):
            sizes = {p["size"] for p in placed_in(path, "en") if p["text"].startswith(lines)}
            self.assertEqual(len(sizes), 1, (path, sizes))

    def test_a_text_too_wide_for_its_bubble_shrinks_until_it_fits(self):
        del C.PLACED[:]
        W.bubble(124, 120, "开始游戏吧！", size=30)
        (p,) = C.PLACED
        self.assertTrue(p["fits"], p)
        self.assertLess(p["size"], 30)

    def test_a_text_that_cannot_fit_even_at_the_smallest_size_is_reported(self):
        cv = C.Canvas(60, 40, 2)
        del C.PLACED[:]
        cv.text("这一行字无论如何也放不进这么小的按钮里", 30, 20, 24, room=(4, 4, 56, 36))
        (p,) = C.PLACED
        self.assertFalse(p["fits"])
        self.assertEqual(p["size"], C.MIN_TEXT_SIZE)

    def test_the_generator_writes_nothing_while_a_text_is_out_of_its_room(self):
        # A pack made with the smallest size raised past what the guide hint's bubble holds.
        with tempfile.TemporaryDirectory() as tmp:
            script = ("import sys; sys.path.insert(0, %r); sys.argv[0] = 'generate.py'\n"
                      "from gen import core; core.MIN_TEXT_SIZE = 60\n"
                      "import runpy; runpy.run_path(%r, run_name='__main__')\n"
                      % (L.ASSETS, os.path.join(L.ASSETS, "generate.py")))
            out = os.path.join(tmp, "pack")
            r = subprocess.run([sys.executable, "-c", script, "--only", "UI/dianjinewgame.png", "--out", out,
                                "--manifest", os.path.join(tmp, "m.txt"), "--no-review", "--jobs", "1"],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
            self.assertIn("text out of its room: UI/dianjinewgame.png (zh)", r.stderr)
            self.assertFalse(os.path.exists(out), "nothing is written")


if __name__ == "__main__":
    unittest.main(verbosity=2)
