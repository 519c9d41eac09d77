#!/usr/bin/python3
"""Writes the Pobbly asset pack.

    /usr/bin/python3 assets/generate.py                 # the pack, the manifest and the review sheets
    /usr/bin/python3 assets/generate.py --out DIR --manifest FILE --no-review
    /usr/bin/python3 assets/generate.py --only UI/kuang.png music/click.mp3

The output depends only on this code and the Debian packages it runs on
(Pillow, numpy, lame, the WenQuanYi Zen Hei font): a second run writes the
same bytes.
"""

import argparse
import io
import multiprocessing
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gen  # noqa: E402
from gen.registry import ASSETS, make  # noqa: E402

MANIFEST_HEAD = """\
# Every file of the asset pack, by the path under assets/pack/ that the game
# (or, for the particle textures, a particle description) names it by.
# Written by assets/generate.py; edit the generator, not this file.
"""


def render(path):
    """The bytes of one file of the pack."""
    out = make(path)
    if isinstance(out, (bytes, bytearray)):
        return path, bytes(out)
    buf = io.BytesIO()
    img = out
    if img.mode == "RGBA" and img.getextrema()[3][0] == 255:
        img = img.convert("RGB")
    img.save(buf, "PNG", optimize=True)
    return path, buf.getvalue()


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return True


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(HERE, "pack"), help="folder of the pack")
    ap.add_argument("--manifest", default=os.path.join(HERE, "manifest.txt"), help="where the manifest goes")
    ap.add_argument("--review", default=HERE, help="folder for contact-sheet.png and tiles-greyscale.png")
    ap.add_argument("--no-review", action="store_true", help="skip the review sheets")
    ap.add_argument("--only", nargs="*", help="make only these pack paths")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args(argv)

    paths = sorted(ASSETS)
    todo = paths if not args.only else [p for p in paths if p in set(args.only)]
    unknown = set(args.only or []) - set(paths)
    if unknown:
        ap.error("not pack paths: " + ", ".join(sorted(unknown)))

    if args.jobs > 1 and len(todo) > 1:
        with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
            results = pool.map(render, todo, chunksize=1)
    else:
        results = [render(p) for p in todo]

    changed = 0
    for path, data in results:
        changed += write_if_changed(os.path.join(args.out, path), data)

    if not args.only:
        # the pack holds exactly the registered files: pack files left over in the pack's own
        # folders (from a renamed or dropped asset) go; nothing else is touched
        folders = {p.split("/", 1)[0] for p in paths}
        for folder in sorted(folders):
            for root, _, files in os.walk(os.path.join(args.out, folder)):
                for name in files:
                    rel = os.path.relpath(os.path.join(root, name), args.out).replace(os.sep, "/")
                    if rel not in ASSETS and name.endswith((".png", ".mp3", ".plist", ".avi")):
                        os.remove(os.path.join(root, name))
                        print("removed stale", rel)
        manifest = MANIFEST_HEAD + "".join(p + "\n" for p in paths)
        write_if_changed(args.manifest, manifest.encode("utf-8"))
        if not args.no_review:
            from gen import sheets
            sheets.write_review(args.out, args.review)

    total = sum(len(d) for _, d in results)
    print("%d files made, %d changed, %.2f MB" % (len(results), changed, total / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
