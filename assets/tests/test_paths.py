#!/usr/bin/python3
"""Every asset path that the game names is in the pack.

The names come from the string literals of the C++ sources under game/ and
engine/ and from the manifest, which lists every path the game's screens,
sounds and particle descriptions use.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packlib as L  # noqa: E402


class NamedPathsExist(unittest.TestCase):
    def test_every_path_in_the_sources_is_in_the_pack(self):
        present = L.pack_files()
        report = []
        count = 0
        for src in L.sources([os.path.join(L.ROOT, "game"), os.path.join(L.ROOT, "engine")]):
            with open(src, encoding="utf-8", errors="replace") as f:
                names = L.named_paths(f.read())
            count += len(names)
            for path in L.missing(names, present):
                report.append("%s names %s" % (os.path.relpath(src, L.ROOT), path))
        self.assertEqual(report, [], "paths named by the code but missing from assets/pack:\n" + "\n".join(report))
        print("%d asset names in the sources, all in the pack" % count)

    def test_every_manifest_path_is_in_the_pack_and_nothing_else(self):
        listed = L.manifest_paths()
        present = L.pack_files()
        self.assertEqual(sorted(set(listed) - set(present)), [], "listed in the manifest, missing from the pack")
        self.assertEqual(sorted(set(present) - set(listed)), [], "in the pack, not in the manifest")
        self.assertEqual(len(listed), len(set(listed)), "the manifest lists a path twice")

    def test_the_manifest_holds_the_frame_sets_and_sheets_the_game_builds_on(self):
        listed = set(L.manifest_paths())
        for folder in L.POINTER_SETS:
            for i in range(1, 7):
                self.assertIn("%s/%d.png" % (folder, i), listed)
        for path in ("UI/Expression1.png", "button/buttond.png", "button/noDo.png", "UI/small-yellow-font.png",
                     "UI/numberbai.png", "music/click.avi", "plist/ice.plist"):
            self.assertIn(path, listed)


class FindingNames(unittest.TestCase):
    """The scanner itself: what it takes for a name, and what it reports as missing."""

    def test_names_taken_from_literals(self):
        src = r'''
            constexpr const char* kSheet = "UI/Expression1.png";   // "music/in-a-comment.mp3"
            play(u8"music/click.mp3"); load("assets/pack/plist/red.plist");
            std::string f = "leftup/" + std::to_string(i) + ".png";
            snprintf(buf, n, "rightdown/%d.png", k);
            label("最高分"); open("UIbutton.png"); path("other/UI/x.png"); s = "a\"b";
        '''
        self.assertEqual(L.named_paths(src), ["UI/Expression1.png", "music/in-a-comment.mp3", "music/click.mp3",
                                              "plist/red.plist", "leftup/", "rightdown/%d.png"])

    def test_missing_names_are_reported(self):
        present = ["UI/kuang.png", "leftup/1.png", "leftup/2.png", "leftup/3.png", "leftup/4.png",
                   "leftup/5.png", "leftup/6.png", "down/1.png", "a/3.png"]
        cases = [
            (["UI/kuang.png"], []),
            (["UI/nothere.png"], ["UI/nothere.png"]),
            (["leftup/"], []),
            (["down/"], ["down/2.png", "down/3.png", "down/4.png", "down/5.png", "down/6.png"]),
            (["leftup/%d.png"], []),
            (["down/%d.png"], ["down/2.png", "down/3.png", "down/4.png", "down/5.png", "down/6.png"]),
            (["a/%d.png"], []),
            (["xiaoguo/%dp.png"], ["xiaoguo/%dp.png"]),
            (["UI/", "music/"], []),
        ]
        for names, expected in cases:
            with self.subTest(names=names):
                self.assertEqual(L.missing(names, present), expected)

    def test_a_source_naming_an_absent_file_fails_the_scan(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "game"))
            with open(os.path.join(tmp, "game", "x.cpp"), "w") as f:
                f.write('addSprite("UI/kuang.png"); addSprite("UI/not-in-the-pack.png");\n')
            names = []
            for src in L.sources([os.path.join(tmp, "game")]):
                with open(src) as f:
                    names += L.named_paths(f.read())
            self.assertEqual(L.missing(names, L.pack_files()), ["UI/not-in-the-pack.png"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
