#!/usr/bin/python3
"""The whole pack stays under 8 MB, and no single file grows out of proportion."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packlib as L  # noqa: E402

LIMIT = 8 * 1000 * 1000
LARGEST_FILE = 1000 * 1000


class PackSize(unittest.TestCase):
    def test_pack_is_under_eight_megabytes(self):
        sizes = {p: os.path.getsize(os.path.join(L.PACK, p)) for p in L.pack_files()}
        total = sum(sizes.values())
        print("pack: %d files, %.2f MB" % (len(sizes), total / 1e6))
        self.assertLess(total, LIMIT)
        big = {p: s for p, s in sizes.items() if s > LARGEST_FILE}
        self.assertEqual(big, {}, "files over 1 MB")

    def test_the_font_is_not_copied_into_the_pack(self):
        fonts = [p for p in L.pack_files() if p.lower().endswith((".ttf", ".ttc", ".otf"))]
        self.assertEqual(fonts, [], "the engine maps the Hei font to the system's WenQuanYi Zen Hei")


if __name__ == "__main__":
    unittest.main(verbosity=2)
