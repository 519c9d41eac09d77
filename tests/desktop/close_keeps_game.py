#!/usr/bin/python3
"""SIGTERM and SIGINT to a windowed game in play keep the game: the program exits 0 and the
next start continues the same board. Without a display the program says how to run it
without a window, naming itself as it was run.

    close_keeps_game.py PATH_TO_POBBLY

The window opens on an Xvfb display of its own. The game opens on the splash and the main
menu; a click (xdotool) on the new-game button starts a game. The run writes a picture at
9 s of game time (the countdown is over and the board is in play), and the signal is sent as
soon as that picture exists.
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


def start_xvfb():
    """An Xvfb server on a free display number; returns (process, ":N")."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def click_design_point(display, x, y, wait_first=0.0):
    """Clicks the window at a design point (480 x 854, origin bottom left), wait_first seconds
    after the window has appeared."""
    e = dict(os.environ, DISPLAY=display)
    wid = subprocess.run(["xdotool", "search", "--sync", "--name", "Pobbly"], env=e, capture_output=True, text=True,
                         timeout=30).stdout.split()[0]
    time.sleep(wait_first)
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=e, capture_output=True,
                              text=True, check=True).stdout
    g = dict(line.split("=", 1) for line in geometry.split())
    width, height = int(g["WIDTH"]), int(g["HEIGHT"])
    scale = min(width / 480, height / 854)
    px = (width - 480 * scale) / 2 + x * scale
    py = (height - 854 * scale) / 2 + (854 - y) * scale
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(round(px)), str(round(py)), "click", "1"], env=e,
                   check=True)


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
        # A player who has finished the first-play guide: the guided first game is never kept.
        finished = os.path.join(run, "finished_guide.txt")
        with open(finished, "w") as f:
            f.write("set jiaocheng int 20\nquit\n")
        subprocess.run([POBBLY, "--headless", "--data-dir", data, "--script", finished], env=env(), check=True,
                       stdout=subprocess.DEVNULL)
        xvfb, display = start_xvfb()
        self.addCleanup(lambda: (xvfb.terminate(), xvfb.wait()))
        e = dict(env(), DISPLAY=display)
        del e["SDL_VIDEODRIVER"]
        # On a real X server the sanitizer build's leak check reports blocks of the X and GL
        # drivers, unloaded by exit so no suppression can name them; the game's own leaks are
        # checked by the headless runs.
        e["ASAN_OPTIONS"] = (e.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        p = subprocess.Popen([POBBLY, "--data-dir", data, "--screenshot-every", "9", "--screenshot", shot,
                              "--dump", dump], env=e, stderr=subprocess.PIPE, text=True)
        # New game, once the splash (2 s) and its cross-fade into the main menu (0.5 s) are over.
        # A loaded machine runs game time behind the wall clock, so the click is repeated a few
        # times (a click on the splash does nothing; later ones land on the board during the
        # countdown, which takes no touches).
        click_design_point(display, 245, 350, wait_first=3.2)
        for _ in range(4):
            time.sleep(0.6)
            click_design_point(display, 245, 350)
        deadline = time.time() + 60
        while not os.path.exists(shot % 1):
            if p.poll() is not None:
                self.fail("the game ended by itself: " + p.stderr.read())
            self.assertLess(time.time(), deadline, "no picture at 9 s of game time")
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
        # The menu's continue button; the countdown of the continued game takes 2.8 s and the
        # board is restored at its end.
        script = os.path.join(data, "..", "continue.txt")
        with open(script, "w") as f:
            f.write("advance 2.5\npress button/continue-btn.png\nadvance 3.4\n")
        subprocess.run([POBBLY, "--headless", "--data-dir", data, "--script", script, "--dump", dump], env=env(),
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
