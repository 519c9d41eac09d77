#!/usr/bin/python3
"""Each pack (Chinese and English) stays under 8 MB, and no single file grows out of proportion."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packlib as L  # noqa: E402

LIMIT = 8 * 1000 * 1000
LARGEST_FILE = 1000 * 1000


class PackSize(unittest.TestCase):
    def test_each_pack_is_under_eight_megabytes(self):
        for pack in L.PACKS:
            with self.subTest(pack=os.path.basename(pack)):
                sizes = {p: os.path.getsize(os.path.join(pack, p)) for p in L.pack_files(pack)}
                total = sum(sizes.values())
                print("%s: %d files, %.2f MB" % (os.path.basename(pack), len(sizes), total / 1e6))
                self.assertGreater(len(sizes), 150)
                self.assertLess(total, LIMIT)
                big = {p: s for p, s in sizes.items() if s > LARGEST_FILE}
                self.assertEqual(big, {}, "files over 1 MB")

    def test_the_font_is_not_copied_into_a_pack(self):
        for pack in L.PACKS:
            fonts = [p for p in L.pack_files(pack) if p.lower().endswith((".ttf", ".ttc", ".otf"))]
            self.assertEqual(fonts, [], "the engine maps the Hei font to the system's WenQuanYi Zen Hei")


if __name__ == "__main__":
    unittest.main(verbosity=2)
