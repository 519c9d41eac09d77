#!/bin/sh
# Draws the game's busiest frame through the engine (draw_bench) and the same quads through
# plain SDL (raw_sdl_quads), in turn, five times each, and prints each run's time per frame,
# the ratio of each pair and the medians. A GPU figure needs a display (DISPLAY, e.g. Xvfb).
#   bench/compare_draw.sh [BUILD_DIR] [software|gpu|both] [RUNS]
set -eu
build=${1:-build/release}
which=${2:-both}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/draw_bench" --write-quads "$work/quads" >/dev/null

# The real time per iteration, in microseconds, of the one benchmark a run was filtered to.
time_of() {
  awk -F, '/^"BM_/ { print $3 }' "$1"
}

compare() {  # kind: Software or Gpu
  kind=$1
  : >"$work/pairs"
  i=1
  while [ "$i" -le "$runs" ]; do
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/draw_bench" --benchmark_filter="BM_GameDraw$kind\$" \
      --benchmark_format=csv >"$work/game.csv" 2>/dev/null
    "$build/raw_sdl_quads" --quads "$work/quads" --benchmark_filter="BM_RawDraw$kind\$" \
      --benchmark_format=csv >"$work/raw.csv" 2>/dev/null
    echo "$(time_of "$work/game.csv") $(time_of "$work/raw.csv")" >>"$work/pairs"
    i=$((i + 1))
  done
  awk -v kind="$kind" '
    { game[NR] = $1; raw[NR] = $2; ratio[NR] = $1 / $2
      printf "%s run %d: engine %.0f us, raw SDL %.0f us, ratio %.2f\n", kind, NR, $1, $2, $1 / $2 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END { n = NR; printf "%s medians: engine %.0f us, raw SDL %.0f us, ratio %.2f\n", kind,
          median(game, n), median(raw, n), median(ratio, n) }' "$work/pairs"
}

case $which in
  software) compare Software ;;
  gpu) compare Gpu ;;
  *) compare Software; compare Gpu ;;
esac
