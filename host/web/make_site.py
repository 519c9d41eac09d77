"""Assembles the browser build's site from Emscripten's output and the page's sources.

Every file the page loads once and for good (the program, its WebAssembly, the asset pack, the
page script, the icons) is named by its content hash (pobbly.0123456789abcdef.wasm), so a server
can let browsers keep it for a year; index.html, the service worker, the manifest and config.js
keep their names and are revalidated. Each file that gzip makes smaller gets a .gz twin beside it
(gzip -9, no time stamp, so a rebuild of the same bytes gives the same twin), which pobbly-rankd
sends to browsers that accept gzip.

  make_site.py --built DIR --page DIR --icons DIR --site DIR
"""

import argparse
import gzip
import hashlib
import json
import os
import shutil
import sys

HASH_DIGITS = 16
# Served compressed when gzip takes off at least a tenth.
COMPRESSIBLE = (".html", ".js", ".wasm", ".data", ".webmanifest", ".json", ".css", ".svg", ".txt")
THEME_COLOUR = "#2e3275"      # the game's backdrop (GameApplication's letterbox bars)
BACKGROUND_COLOUR = "#1d1b2e"  # the page behind the game


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:HASH_DIGITS], ext)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--built", required=True, help="Emscripten's output: pobbly.js, pobbly.wasm, pobbly.data")
    ap.add_argument("--page", required=True, help="the page's sources: index.html, shell.js, sw.js")
    ap.add_argument("--icons", required=True, help="the generator's web icons: pobbly-192.png, pobbly-512.png")
    ap.add_argument("--site", required=True, help="the site to write (its old files go)")
    args = ap.parse_args()

    files = {}  # served name -> bytes

    def add_hashed(name, data):
        served = hashed_name(name, data)
        files[served] = data
        return served

    # The program's files, by the names pobbly.js asks for (Module.locateFile maps them).
    program = {name: add_hashed(name, read(os.path.join(args.built, name)))
               for name in ("pobbly.wasm", "pobbly.data")}
    sizes = {name: len(files[served]) for name, served in program.items()}
    script = add_hashed("pobbly.js", read(os.path.join(args.built, "pobbly.js")))
    shell = add_hashed("shell.js", read(os.path.join(args.page, "shell.js")))
    icons = []
    for size in (192, 512):
        served = add_hashed("pobbly-%d.png" % size, read(os.path.join(args.icons, "pobbly-%d.png" % size)))
        icons.append({"src": served, "sizes": "%dx%d" % (size, size), "type": "image/png", "purpose": "any"})

    manifest = {
        "name": "Pobbly",
        "short_name": "Pobbly",
        "description": "消除同色的脸，别让它们顶到上面。",
        "lang": "zh",
        "start_url": "./",
        "scope": "./",
        "id": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        "theme_color": THEME_COLOUR,
        "background_color": BACKGROUND_COLOUR,
        "icons": icons,
    }
    files["manifest.webmanifest"] = (json.dumps(manifest, ensure_ascii=False, indent=1) + "\n").encode("utf-8")
    # What the server that serves the page tells it (scripts/web writes a copy with its key).
    files["config.js"] = b"window.pobblyConfig = {};\n"

    assets = {"script": script, "files": program, "sizes": sizes,
              "hashDigits": HASH_DIGITS}
    page = read(os.path.join(args.page, "index.html")).decode("utf-8")
    for placeholder, value in (("@ASSETS@", json.dumps(assets)), ("@SHELL@", shell), ("@ICON@", icons[0]["src"]),
                               ("@THEME@", THEME_COLOUR)):
        if placeholder not in page:
            sys.exit("make_site: index.html has no %s" % placeholder)
        page = page.replace(placeholder, value)
    files["index.html"] = page.encode("utf-8")

    # The service worker keeps every file of this build; a new build is a new list, so a new
    # worker, which replaces the old one's cache.
    precache = ["./", "config.js", "manifest.webmanifest"] + sorted(n for n in files if n not in
                                                                    ("index.html", "config.js", "manifest.webmanifest"))
    version = hashlib.sha256("\n".join(precache).encode("utf-8") + files["index.html"]).hexdigest()[:HASH_DIGITS]
    worker = read(os.path.join(args.page, "sw.js")).decode("utf-8")
    for placeholder, value in (("@VERSION@", version), ("@PRECACHE@", json.dumps(precache, indent=1))):
        if placeholder not in worker:
            sys.exit("make_site: sw.js has no %s" % placeholder)
        worker = worker.replace(placeholder, value)
    files["sw.js"] = worker.encode("utf-8")

    if os.path.isdir(args.site):
        shutil.rmtree(args.site)
    os.makedirs(args.site)
    for name, data in sorted(files.items()):
        with open(os.path.join(args.site, name), "wb") as f:
            f.write(data)
        if name.endswith(COMPRESSIBLE):
            packed = gzip.compress(data, compresslevel=9, mtime=0)
            if len(packed) <= 0.9 * len(data):
                with open(os.path.join(args.site, name + ".gz"), "wb") as f:
                    f.write(packed)
    total = sum(len(d) for d in files.values())
    print("make_site: %d files, %d bytes, in %s" % (len(files), total, args.site))
    return 0


if __name__ == "__main__":
    sys.exit(main())
