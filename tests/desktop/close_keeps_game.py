#!/usr/bin/python3
"""SIGTERM and SIGINT to a windowed game in play keep the game: the program exits 0 and the
next start continues the same board. Without a display the program says how to run it
without a window, naming itself as it was run.

    close_keeps_game.py PATH_TO_POBBLY

The window runs on SDL's dummy video driver. The run writes a picture at 3.5 s of game time
(the countdown is over and the board is in play, the first rise is still far), and the signal
is sent as soon as that picture exists.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

POBBLY = None


def env():
    e = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    e.setdefault("DISPLAY", ":dummy")  # the program asks for a display before it opens SDL
    return e


class CloseKeepsGame(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pobbly-close-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def play_until_in_play_then(self, sig):
        run = tempfile.mkdtemp(dir=self.dir)
        data = os.path.join(run, "data")
        shot = os.path.join(run, "inplay_%d.png")
        dump = os.path.join(run, "before.json")
        p = subprocess.Popen([POBBLY, "--data-dir", data, "--screenshot-every", "3.5", "--screenshot", shot,
                              "--dump", dump], env=env(), stderr=subprocess.PIPE, text=True)
        deadline = time.time() + 60
        while not os.path.exists(shot % 1):
            if p.poll() is not None:
                self.fail("the game ended by itself: " + p.stderr.read())
            self.assertLess(time.time(), deadline, "no picture at 3.5 s of game time")
            time.sleep(0.05)
        p.send_signal(sig)
        _, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 0, err)
        with open(dump) as f:
            before = json.load(f)
        self.assertEqual(before["board"]["gameState"], 2, "the game was in play")
        return data, before

    def restart(self, data):
        dump = os.path.join(data, "..", "after.json")
        # The countdown of the continued game takes 2.8 s; the board is restored at its end.
        subprocess.run([POBBLY, "--headless", "--data-dir", data, "--frames", "200", "--dump", dump], env=env(),
                       check=True, stdout=subprocess.DEVNULL)
        with open(dump) as f:
            return json.load(f)

    def test_sigterm_and_sigint_keep_the_board_for_the_next_start(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                data, before = self.play_until_in_play_then(sig)
                self.assertNotEqual(before["settings"].get("CunDang", 0), 1, "nothing was saved while playing")
                after = self.restart(data)
                self.assertEqual(after["settings"]["CunDang"], 1)
                self.assertEqual(after["settings"]["Enter"], 200, "the next start continues")
                self.assertEqual(after["board"]["rows"], before["board"]["rows"], "the same board")
                self.assertEqual(after["settings"]["Dangqian"], before["settings"]["Dangqian"])

    def test_without_a_display_the_message_names_the_program_that_was_run(self):
        e = {k: v for k, v in env().items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        p = subprocess.run([POBBLY], env=e, capture_output=True, text=True)
        self.assertEqual(p.returncode, 2)
        self.assertIn(POBBLY + " --headless --frames 240", p.stderr)


if __name__ == "__main__":
    POBBLY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
