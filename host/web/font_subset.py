#!/usr/bin/env python3
"""Writes the part of the Hei font that the game shows: every character in the string literals
of the game's and engine's sources, plus printable ASCII, so the browser downloads a small font.

Usage: font_subset.py FONT OUTPUT SOURCE_DIR...
Runs with Debian's fonttools (python3-fonttools, which belongs to /usr/bin/python3)."""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')


def shown_characters(folders):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for literal in LITERAL.findall(path.read_text(encoding="utf-8", errors="replace")):
                chars.update(ch for ch in literal if ord(ch) >= 0x80)
    chars.discard("\ufffd")
    return chars


def main():
    font_file, output, *folders = sys.argv[1:]
    chars = shown_characters(folders)
    font = TTFont(font_file, fontNumber=0)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    font.save(output)
    print(f"font_subset: {len(chars)} characters, {pathlib.Path(output).stat().st_size} bytes")


if __name__ == "__main__":
    main()
