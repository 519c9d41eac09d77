#!/usr/bin/env python3
"""The folders of a tree (game/, host/desktop/) include one another one way, downward.

Each folder stands on a floor; a file may include its own folder's headers and those of folders
on lower floors only. Two folders on one floor include neither the other. The files at the top
of the tree (host/desktop/main.cpp) stand above every folder. A folder that is not in the table
fails the test, so a new folder is given its floor when it is made.

Usage: includes_test.py SOURCE_ROOT TREE   (TREE: game or host/desktop)
"""
import pathlib
import re
import sys

FLOORS = {
    "game": {
        "watch": 8,      # watching a proof played again, over the game scene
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
    },
    "host/desktop": {
        "tools": 1,   # the bot, scripts, replays, dumps, the headless run and the run's session
        "window": 0,  # the window host: host methods, share card, world, data folder, command line
    },
}


def main(root, tree):
    floors = FLOORS[tree]
    top = max(floors.values()) + 1
    base = pathlib.Path(root) / tree
    include = re.compile(r'^\s*#\s*include\s+"' + re.escape(tree) + r'/([^"]+)"', re.M)
    faults = []
    for path in sorted(base.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        parts = path.relative_to(base).parts
        folder = parts[0] if len(parts) > 1 else None
        if folder is not None and folder not in floors:
            faults.append(f"{path}: the folder {tree}/{folder} has no floor")
            continue
        floor = floors[folder] if folder is not None else top
        for included_path in include.findall(path.read_text(encoding="utf-8")):
            included_parts = included_path.split("/")
            included = included_parts[0] if len(included_parts) > 1 else None
            if included == folder:
                continue
            if included is None:
                faults.append(f"{path}: includes {tree}/{included_path}, a file at the top of the tree")
            elif included not in floors:
                faults.append(f"{path}: includes {tree}/{included}, a folder with no floor")
            elif floors[included] >= floor:
                where = f"{tree}/{folder} (floor {floor})" if folder else f"{tree} (the top)"
                faults.append(f"{path}: {where} includes {tree}/{included} (floor {floors[included]})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
