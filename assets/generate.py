#!/usr/bin/python3
"""Writes the Pobbly asset packs: the Chinese pack (assets/pack) and the English one beside it
(assets/pack-en), with the same files at the same sizes.

    /usr/bin/python3 assets/generate.py                 # both packs, the manifest and the review sheets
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
from gen import core as C  # noqa: E402
from gen import lang  # noqa: E402
from gen.registry import ASSETS, make  # noqa: E402

MANIFEST_HEAD = """\
# Every file of the asset pack, by the path under assets/pack/ that the game
# (or, for the particle textures, a particle description) names it by.
# Written by assets/generate.py; edit the generator, not this file.
"""


def render(job):
    """The bytes of one file of the pack in a language, whether it draws any words, and the texts
    that do not fit in their rooms."""
    path, language = job
    lang.set_language(language)
    lang.take_words_drawn()
    del C.PLACED[:]
    out = make(path)
    words = lang.take_words_drawn()
    misfits = []
    for placed in C.PLACED:
        if not placed["fits"]:
            misfits.append("%s (%s): %r at size %.1f, box %s, room %s" % (
                path, language, placed["text"], placed["size"], tuple(round(v, 1) for v in placed["box"]),
                tuple(round(v, 1) for v in placed["room"])))
    if isinstance(out, (bytes, bytearray)):
        return path, bytes(out), words, misfits
    buf = io.BytesIO()
    img = out
    if img.mode == "RGBA" and img.getextrema()[3][0] == 255:
        img = img.convert("RGB")
    img.save(buf, "PNG", optimize=True)
    return path, buf.getvalue(), words, misfits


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
    ap.add_argument("--out", default=os.path.join(HERE, "pack"), help="folder of the (Chinese) pack")
    ap.add_argument("--out-en", help="folder of the English pack (default: the Chinese pack's folder + '-en')")
    ap.add_argument("--manifest", default=os.path.join(HERE, "manifest.txt"), help="where the manifest goes")
    ap.add_argument("--review", default=HERE,
                    help="folder for the contact sheets, tiles-greyscale.png and the desktop and Android icons (icons/)")
    ap.add_argument("--no-review", action="store_true", help="skip the review sheets")
    ap.add_argument("--only", nargs="*", help="make only these pack paths")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args(argv)

    paths = sorted(ASSETS)
    todo = paths if not args.only else [p for p in paths if p in set(args.only)]
    unknown = set(args.only or []) - set(paths)
    if unknown:
        ap.error("not pack paths: " + ", ".join(sorted(unknown)))

    out_en = args.out_en or args.out.rstrip("/") + "-en"

    def run(jobs):
        if args.jobs > 1 and len(jobs) > 1:
            with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
                return pool.map(render, jobs, chunksize=1)
        return [render(j) for j in jobs]

    # The English pack holds the same files: the pictures that draw words are made again in
    # English, every other file is the Chinese pack's.
    results = run([(p, "zh") for p in todo])
    english = dict((path, data) for path, data, _, _ in results)
    worded = [path for path, _, words, _ in results if words]
    english_results = run([(p, "en") for p in worded])
    for path, data, _, _ in english_results:
        english[path] = data
    # Every text keeps inside its bubble, ribbon, button or card, in both languages.
    misfits = [m for result in results + english_results for m in result[3]]
    if misfits:
        for m in misfits:
            print("text out of its room: " + m, file=sys.stderr)
        print("%d texts do not fit their rooms; nothing written" % len(misfits), file=sys.stderr)
        return 1

    changed = 0
    for path, data, _, _ in results:
        changed += write_if_changed(os.path.join(args.out, path), data)
        changed += write_if_changed(os.path.join(out_en, path), english[path])

    if not args.only:
        # the pack holds exactly the registered files: pack files left over in the pack's own
        # folders (from a renamed or dropped asset) go; nothing else is touched
        folders = {p.split("/", 1)[0] for p in paths}
        for pack in (args.out, out_en):
            for folder in sorted(folders):
                for root, _, files in os.walk(os.path.join(pack, folder)):
                    for name in files:
                        rel = os.path.relpath(os.path.join(root, name), pack).replace(os.sep, "/")
                        if rel not in ASSETS and name.endswith((".png", ".mp3", ".plist", ".avi")):
                            os.remove(os.path.join(root, name))
                            print("removed stale", os.path.join(os.path.basename(pack), rel))
        manifest = MANIFEST_HEAD + "".join(p + "\n" for p in paths)
        write_if_changed(args.manifest, manifest.encode("utf-8"))
        if not args.no_review:
            from gen import sheets, tiles
            sheets.write_review(args.out, args.review, out_en)
            for size in tiles.ICON_SIZES:
                buf = io.BytesIO()
                tiles.desktop_icon(size).save(buf, "PNG", optimize=True)
                write_if_changed(os.path.join(args.review, "icons", "pobbly-%d.png" % size), buf.getvalue())
            # The same icon as the Android app's launcher icon, a resource folder per density.
            for density, size in tiles.ANDROID_ICON_SIZES.items():
                buf = io.BytesIO()
                tiles.desktop_icon(size).save(buf, "PNG", optimize=True)
                write_if_changed(os.path.join(args.review, "icons", "android", "mipmap-" + density, "ic_launcher.png"),
                                 buf.getvalue())
            # The same icon again for the browser build's web app manifest.
            for size in tiles.WEB_ICON_SIZES:
                buf = io.BytesIO()
                tiles.desktop_icon(size).save(buf, "PNG", optimize=True)
                write_if_changed(os.path.join(args.review, "icons", "web", "pobbly-%d.png" % size), buf.getvalue())

    total = sum(len(d) for _, d, _, _ in results)
    print("%d files made (%d of them again in English), %d changed, %.2f MB a pack"
          % (len(results), len(worded), changed, total / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
