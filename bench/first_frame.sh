#!/bin/sh
# Exec to the first frame shown: the game (pobbly, in a 480x854 window, a returning player's data
# folder) and the plain SDL program (raw_sdl_quads --first-frame, the same window), in turn, RUNS
# times each. first_frame_launch starts each with first_frame_probe preloaded, which notes the
# time when the first SDL_RenderPresent returns and ends the program there. Prints each pair, then
# the medians, the spread (least and most) and the median of the differences. STAGES=1 also
# prints where the last run of each spent its time. Needs a display (DISPLAY, e.g. Xvfb).
#   bench/first_frame.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build/release}
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
launch="$build/first_frame_launch"
probe="$(cd "$build" && pwd)/first_frame_probe.so"
game() { "$launch" "$probe" "$build/pobbly" --data-dir "$work/data" --size 480x854 2>"$work/game.err"; }
raw() { "$launch" "$probe" "$build/raw_sdl_quads" --first-frame 2>"$work/raw.err"; }
ms() { awk '/^first_frame_ms/ { print $2 }' "$1"; }

# The first start makes the data folder and its store; the timed ones find them.
game >/dev/null || { cat "$work/game.err" >&2; exit 1; }
: >"$work/pairs"
i=1
while [ "$i" -le "$runs" ]; do
  FIRST_FRAME_STAGES=${STAGES:-0} game >"$work/game.out" || { cat "$work/game.err" >&2; exit 1; }
  FIRST_FRAME_STAGES=${STAGES:-0} raw >"$work/raw.out" || { cat "$work/raw.err" >&2; exit 1; }
  echo "$(ms "$work/game.out") $(ms "$work/raw.out")" >>"$work/pairs"
  i=$((i + 1))
done
if [ "${STAGES:-0}" = 1 ]; then
  echo "game, last run:"
  cat "$work/game.out"
  echo "raw SDL, last run:"
  cat "$work/raw.out"
fi
awk '
  { g[NR] = $1; r[NR] = $2; d[NR] = $1 - $2
    printf "run %d: game %.1f ms, raw SDL %.1f ms, difference %.1f ms\n", NR, $1, $2, $1 - $2 }
  function sort(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
  }
  function median(a, n) { return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  END { n = NR; sort(g, n); sort(r, n); sort(d, n)
    printf "medians of %d: game %.1f ms (%.1f-%.1f), raw SDL %.1f ms (%.1f-%.1f), difference %.1f ms (%.1f-%.1f)\n",
      n, median(g, n), g[1], g[n], median(r, n), r[1], r[n], median(d, n), d[1], d[n] }' "$work/pairs"
