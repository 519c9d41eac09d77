#!/usr/bin/env bash
# The Debian package installs on this machine, the installed program runs and finds its assets
# without --assets, and the package removes cleanly. Needs root for dpkg: skips (77) otherwise.
#   install_package.sh [BUILD_DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$src/build/package}
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a Debian package needs root (CI runs as root)"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }

# One installation of pobbly at a time on this machine, whichever checkout runs the test.
exec 9>/tmp/pobbly-package-test.lock
flock 9

deb=$("$src/scripts/package" "$build")
echo "built $deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsqlite3-0 libcurl4 libc6; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done

tmp=$(mktemp -d)
cleanup() {
  dpkg -r pobbly >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
apt-get -o DPkg::Lock::Timeout=600 install -y -q "$deb" >/dev/null || fail "apt-get cannot install $deb"

[ -x /usr/bin/pobbly ] || fail "no /usr/bin/pobbly"
cd "$tmp"
/usr/bin/pobbly --help | grep -q -- "--headless" || fail "pobbly --help from the installation"
for f in /usr/share/pobbly/pack/UI/Expression1.png /usr/share/pobbly/pack-en/button/Yes.png \
         /usr/share/applications/pobbly.desktop /usr/share/icons/hicolor/48x48/apps/pobbly.png \
         /usr/share/icons/hicolor/256x256/apps/pobbly.png /usr/share/man/man6/pobbly.6.gz; do
  [ -e "$f" ] || fail "not installed: $f"
done
# Run from an unrelated folder with no --assets: the pictures come from /usr/share/pobbly.
/usr/bin/pobbly --headless --frames 200 --data-dir "$tmp/data" --verbose --screenshot "$tmp/board.png" \
  >"$tmp/out.log" 2>"$tmp/err.log" || fail "the installed program failed: $(tail -3 "$tmp/err.log")"
if grep -i "cannot" "$tmp/err.log"; then fail "the installed program could not load something"; fi
/usr/bin/python3 - "$tmp/board.png" <<'PY' || fail "the installed program's picture is not the game"
import sys
from PIL import Image
colours = Image.open(sys.argv[1]).convert("RGB").getcolors(1 << 20)
sys.exit(0 if colours and len(colours) > 1000 else 1)
PY

dpkg -r pobbly >/dev/null || fail "dpkg -r pobbly"
[ ! -e /usr/bin/pobbly ] || fail "/usr/bin/pobbly is left after removal"
[ ! -e /usr/share/pobbly ] || fail "/usr/share/pobbly is left after removal"
echo "the package installed, ran and was removed"
