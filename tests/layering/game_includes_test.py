#!/usr/bin/env python3
"""The folders of game/ include one another one way, downward.

Each folder stands on a floor; a file may include its own folder's headers and those of folders
on lower floors only. Two folders on one floor include neither the other. A folder that is not
in the table fails the test, so a new folder is given its floor when it is made.
"""
import pathlib
import re
import sys

FLOORS = {
    "app": 7,        # the application, the scene flow's table, the splash, the close handling
    "play": 6,       # the game screen
    "menu": 6,       # the main menu
    "rank": 5,
    "proof": 4,
    "guide": 3,
    "shop": 3,
    "scene_kit": 2,  # the scenes' base layer, shared builders, changeScene's declaration
    "store": 1,
    "rules": 0,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([^/"]+)/', re.M)


def main(root):
    game = pathlib.Path(root) / "game"
    faults = []
    for path in sorted(game.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(game).parts[0]
        if folder not in FLOORS:
            faults.append(f"{path}: the folder game/{folder} has no floor")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if included == folder:
                continue
            if included not in FLOORS:
                faults.append(f"{path}: includes game/{included}, a folder with no floor")
            elif FLOORS[included] >= FLOORS[folder]:
                faults.append(f"{path}: game/{folder} (floor {FLOORS[folder]}) includes game/{included} "
                              f"(floor {FLOORS[included]})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
