#!/usr/bin/python3
# scripts/screenshots from a fresh clone: the repository's files (those git tracks, as they are
# in the work tree) copied into a folder of their own, without a build and without the README's
# pictures, then the script run there with this build's programs. It must write every picture
# the README names, each a whole PNG (the moving picture an animated one), and no picture the
# README does not name.
#   fresh_clone_test.py SOURCE_DIR PROGRAM
# Environment: POBBLY_WEB_SITE (the built browser page), POBBLY_NODE_MODULES (playwright-core).
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

source, program = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

with tempfile.TemporaryDirectory(prefix="pobbly-fresh-clone-") as tmp:
    clone = Path(tmp) / "pobbly"
    clone.mkdir()
    files = subprocess.run(["git", "-C", source, "ls-files", "-z"], check=True, capture_output=True).stdout
    # Files deleted in the work tree but not yet in the index are not part of the clone.
    listed = [f for f in files.decode().split("\0") if f and (source / f).exists()]
    subprocess.run(["tar", "-C", source, "--null", "-T", "-", "-cf", str(Path(tmp) / "files.tar")],
                   input="\0".join(listed).encode(), check=True)
    subprocess.run(["tar", "-C", clone, "-xf", str(Path(tmp) / "files.tar")], check=True)
    shots = clone / "docs" / "screenshots"
    for old in shots.glob("*.png"):
        old.unlink()

    readme = (clone / "README.md").read_text()
    named = set(re.findall(r'src="(docs/screenshots/[^"]+)"', readme))
    named |= set(re.findall(r"\]\((docs/screenshots/[^)]+)\)", readme))
    assert len(named) >= 14, f"the README names only {sorted(named)}"

    result = subprocess.run([clone / "scripts" / "screenshots", program], cwd=clone, capture_output=True, text=True)
    sys.stdout.write(result.stdout)
    assert result.returncode == 0, f"scripts/screenshots exited with {result.returncode}:\n{result.stderr}"

    problems = []
    for name in sorted(named):
        path = clone / name
        if not path.exists():
            problems.append(f"{name} was not written")
            continue
        with open(path, "rb") as f:
            if f.read(8) != PNG_SIGNATURE:
                problems.append(f"{name} is not a PNG")
                continue
        with Image.open(path) as picture:
            picture.load()  # a truncated file fails here
            if name.endswith("bot_playing.png") and getattr(picture, "n_frames", 1) < 20:
                problems.append(f"{name} has {getattr(picture, 'n_frames', 1)} frames")
    written = {str(p.relative_to(clone)) for p in shots.glob("*.png")}
    problems += [f"{name} is written but the README does not show it" for name in sorted(written - named)]
    assert not problems, "\n".join(problems)
    print(f"fresh clone: the {len(named)} pictures the README names were written")
