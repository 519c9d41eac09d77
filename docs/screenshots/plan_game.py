#!/usr/bin/env python3
# Plans docs/screenshots/game.txt, the scripted game the README's game pictures come from: one
# game from a fixed clock, played by taps chosen here by looking at the state dump after each
# one (the game is the same for the same taps, so the script that comes out plays the same game
# every time). It pops large groups, takes the picture of a pop with praise on a well-filled
# board, goes on to super mode, uses the bomb, opens the game screen's shop, then lets the
# board rise to the end and types a name into the name box.
# Usage: docs/screenshots/plan_game.py PROGRAM   (writes docs/screenshots/game.txt)
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CLOCK = 1700000000
PLAYING, SUPER, OVER = 2, 4, 5
IN_PLAY_Y = 812  # the board container's height while no rise moves it

# Design points of the game screen (README: "Scripts").
def cell_point(c, r):
    return 55 + 53 * c, 257 + 53 * r

BOMB_BUTTON = (60, 110)

PRELUDE = [
    f"clock {CLOCK}",
    "# A player who has finished the first-play guide and has never given a name.",
    "set jiaocheng int 20",
    "# The splash and its cross-fade into the main menu.",
    "advance 2.5",
    f"clock {CLOCK}",
    "press button/new-btn.png",
    "# The countdown and the board's move into place.",
    "advance 3.5",
]


def run(program, lines):
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "plan.txt")
        dump = os.path.join(tmp, "plan.json")
        with open(script, "w") as f:
            kept = [l for l in lines if not l.startswith(("screenshot ", "dump "))]
            f.write("\n".join(kept + [f"dump {dump}"]) + "\n")
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
        subprocess.run([program, "--headless", "--lang", "zh", "--script", script], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        with open(dump) as f:
            return json.load(f)["board"]


def groups(rows):
    """Groups of two or more tappable tiles (codes 0-9), largest first, as lists of (c, r)."""
    h, w = len(rows), len(rows[0])
    code = lambda c, r: rows[h - 1 - r][c]
    seen, found = set(), []
    for r in range(h):
        for c in range(w):
            k = code(c, r)
            if not k.isdigit() or (c, r) in seen:
                continue
            stack, cells = [(c, r)], []
            seen.add((c, r))
            while stack:
                x, y = stack.pop()
                cells.append((x, y))
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < w and 0 <= ny < h and (nx, ny) not in seen and code(nx, ny) == k:
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            if len(cells) >= 2:
                found.append(sorted(cells, key=lambda p: (p[1], p[0])))
    return sorted(found, key=len, reverse=True)


def tiles(rows):
    return sum(ch != "." for row in rows for ch in row)


def height(rows):
    for i, row in enumerate(rows):
        if row.strip("."):
            return len(rows) - i
    return 0


def settled(b):
    return b["fallingCount"] == 0 and b["boardPosition"][1] == IN_PLAY_Y and b["gameState"] in (PLAYING, SUPER)


def main():
    program = sys.argv[1]
    lines = list(PRELUDE)
    shot = {"play": False, "super": False}
    b = run(program, lines)
    while not shot["super"]:
        if not settled(b):
            lines.append("frames 6")
            b = run(program, lines)
            continue
        gs = groups(b["rows"])
        big = gs[0] if gs else []
        # The praise picture: a big pop once the board has filled well.
        praise = not shot["play"] and len(big) >= 6 and height(b["rows"]) >= 6
        starts_super = False
        wait = not big or (len(big) < 4 and height(b["rows"]) < 7) or (not shot["play"] and height(b["rows"]) < 6)
        if wait and not praise and not starts_super:
            lines.append("advance 0.5")
            b = run(program, lines)
            continue
        c, r = big[0]
        before = b["superProgress"]
        lines.append(f"tap {cell_point(c, r)[0]} {cell_point(c, r)[1]}")
        if praise:
            lines += ["# A pop of %d with its praise." % len(big), "frames 4", "screenshot {shots}/play.png",
                      "dump {dumps}/play.json"]
            shot["play"] = True
        after = run(program, lines)
        if after["superCount"] > b["superCount"]:
            lines += ["# The pop that starts super mode, and its banner.", "frames 6", "screenshot {shots}/super.png",
                      "dump {dumps}/super.json"]
            shot["super"] = True
        elif after["superProgress"] < before + len(big):
            # Boxed tiles beside a pop are counted with it, so only fewer is wrong.
            sys.exit(f"plan_game: the tap at cell {c},{r} popped {after['superProgress'] - before}, not {len(big)}")
        else:
            lines.append("advance 0.4")
        b = run(program, lines)
    # The bomb on the busiest 3 x 3 block.
    while not settled(b):
        lines.append("frames 6")
        b = run(program, lines)
    rows = b["rows"]
    h = len(rows)
    best = max(((c, r) for c in range(1, 7) for r in range(1, 5)),
               key=lambda p: sum(rows[h - 1 - (p[1] + dy)][p[0] + dx] != "." for dx in (-1, 0, 1) for dy in (-1, 0, 1)))
    x, y = cell_point(*best)
    lines += ["# The bomb, then a tile: its 3 x 3 block wobbles while the finger is down and goes when it lifts.",
              f"tap {BOMB_BUTTON[0]} {BOMB_BUTTON[1]}", "frames 2", f"down {x} {y}", "frames 2", f"up {x} {y}",
              "frames 3", "screenshot {shots}/bomb.png", "dump {dumps}/bomb.json", "advance 1"]
    lines += ["# The game screen's shop.", "press UI/market.png", "advance 0.6", "screenshot {shots}/shop.png",
              "dump {dumps}/shop.json", "press button/guanbi.png", "advance 0.5"]
    # No more taps: the board rises to the top and the game ends.
    b = run(program, lines)
    waited = 0
    while b["gameState"] != OVER or not b["nameEntryOpen"]:
        lines.append("advance 1")
        waited += 1
        if waited > 300:
            sys.exit("plan_game: the game did not end with the name box open")
        b = run(program, lines)
    lines += ["# The result panel slides in; a first best score of a player with no name opens the name box.",
              "advance 2", "type Ann Lee", "advance 0.5", "screenshot {shots}/result_name.png",
              "dump {dumps}/result_name.json"]
    with open(os.path.join(HERE, "game.txt"), "w") as f:
        f.write("# The scripted game the README's game pictures come from (docs/screenshots/plan_game.py\n"
                "# wrote it; scripts/screenshots runs it with {shots} the pictures' folder and {dumps} a\n"
                "# scratch folder for the state dumps it checks).\n")
        f.write("\n".join(lines) + "\n")
    print(f"plan_game: wrote {os.path.join(HERE, 'game.txt')} ({sum(l.startswith('tap') for l in lines)} taps)")


if __name__ == "__main__":
    main()
