#!/usr/bin/python3
"""Regenerating the packs writes the same bytes as the packs that are committed.

    test_determinism.py [--tmp DIR] [--jobs N]
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packlib as L  # noqa: E402

OPTIONS = {"tmp": None, "jobs": min(8, os.cpu_count() or 1)}


class Determinism(unittest.TestCase):
    def test_regenerated_pack_equals_the_committed_one(self):
        base = OPTIONS["tmp"]
        if base:
            shutil.rmtree(base, ignore_errors=True)
            os.makedirs(base)
        else:
            base = tempfile.mkdtemp(prefix="pobbly-pack-")
        try:
            out = os.path.join(base, "pack")
            manifest = os.path.join(base, "manifest.txt")
            start = time.time()
            subprocess.run([sys.executable, os.path.join(L.ASSETS, "generate.py"), "--out", out, "--manifest",
                            manifest, "--no-review", "--jobs", str(OPTIONS["jobs"])], check=True)
            print("regenerated in %.1f s" % (time.time() - start))
            for made, committed in ((out, L.PACK), (out + "-en", L.PACK_EN)):
                with self.subTest(pack=os.path.basename(committed)):
                    self.assertEqual(L.pack_files(made), L.pack_files(committed),
                                     "the regenerated pack holds other files")
                    differ = [p for p in L.pack_files(committed)
                              if not filecmp.cmp(os.path.join(made, p), os.path.join(committed, p), shallow=False)]
                    self.assertEqual(differ, [], "regenerated files differ from the committed pack; "
                                                 "run assets/generate.py")
            self.assertTrue(filecmp.cmp(manifest, L.MANIFEST, shallow=False), "the manifest differs")
        finally:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--tmp")
    ap.add_argument("--jobs", type=int, default=OPTIONS["jobs"])
    args, rest = ap.parse_known_args()
    OPTIONS.update(tmp=args.tmp, jobs=args.jobs)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
