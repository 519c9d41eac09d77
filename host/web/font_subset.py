#!/usr/bin/env python3
"""Writes the part of the Hei font that the game shows: every character in the string literals
of the game's and engine's sources, printable ASCII, and what players' names are written in
(the 3755 common characters of GB 2312's first level, its punctuation and full-width forms),
so the browser downloads about a megabyte instead of the whole font.

Usage: font_subset.py FONT OUTPUT SOURCE_DIR...
Runs with Debian's fonttools (python3-fonttools, which belongs to /usr/bin/python3)."""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

LITERAL = re.compile(r'(?:u8)?"((?:[^"\\\n]|\\.)*)"')


def gb2312_rows(first, last):
    """The characters of GB 2312 rows first..last (0xA1 = row 1)."""
    out = set()
    for hi in range(first, last + 1):
        for lo in range(0xA1, 0xFF):
            try:
                out.add(bytes([hi, lo]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return out


def shown_characters(folders):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    chars |= gb2312_rows(0xA1, 0xA3)  # punctuation and full-width forms
    chars |= gb2312_rows(0xB0, 0xD7)  # the first level: the common characters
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
