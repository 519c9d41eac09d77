#!/bin/sh
# Draws the game's busiest frame through the engine (draw_bench) and the same quads through
# plain SDL (raw_sdl_quads), in turn, five times each, and prints each run's time per frame,
# wall and processor, the ratio of each pair and the medians. On a busy machine the processor
# times are the steadier figure. A GPU figure needs a display (DISPLAY, e.g. Xvfb). "gles2"
# draws through the engine's GLES2 renderer (gles2_draw_bench) and plain GLES2
# (raw_gles2_quads) on an offscreen EGL output, processor time over all threads (llvmpipe's
# too), both waiting for the GPU.
#   bench/compare_draw.sh [BUILD_DIR] [software|gpu|gles2|both|all] [RUNS]
set -eu
build=${1:-build/release}
which=${2:-both}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/draw_bench" --write-quads "$work/quads" >/dev/null

# The wall and processor time per iteration, in microseconds, of the one benchmark a run was
# filtered to.
time_of() {
  awk -F, '/^"BM_/ { print $3, $4 }' "$1"
}

compare() {  # kind: Software, Gpu or Gles2
  kind=$1
  engine=draw_bench raw=raw_sdl_quads
  if [ "$kind" = Gles2 ]; then engine=gles2_draw_bench raw=raw_gles2_quads; fi
  : >"$work/pairs"
  i=1
  while [ "$i" -le "$runs" ]; do
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build/$engine" --benchmark_filter="BM_GameDraw$kind(/.*)?\$" \
      --benchmark_format=csv >"$work/game.csv" 2>/dev/null
    "$build/$raw" --quads "$work/quads" --benchmark_filter="BM_RawDraw$kind(/.*)?\$" \
      --benchmark_format=csv >"$work/raw.csv" 2>/dev/null
    echo "$(time_of "$work/game.csv") $(time_of "$work/raw.csv")" >>"$work/pairs"
    i=$((i + 1))
  done
  awk -v kind="$kind" '
    { gw[NR] = $1; gc[NR] = $2; rw[NR] = $3; rc[NR] = $4; qw[NR] = $1 / $3; qc[NR] = $2 / $4
      printf "%s run %d: engine %.0f us wall, %.0f us cpu; raw %.0f us wall, %.0f us cpu; ratio %.2f wall, %.2f cpu\n",
        kind, NR, $1, $2, $3, $4, $1 / $3, $2 / $4 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END { n = NR
      printf "%s medians: engine %.0f us wall, %.0f us cpu; raw %.0f us wall, %.0f us cpu; ratio %.2f wall, %.2f cpu\n",
        kind, median(gw, n), median(gc, n), median(rw, n), median(rc, n), median(qw, n), median(qc, n) }' "$work/pairs"
}

case $which in
  software) compare Software ;;
  gpu) compare Gpu ;;
  gles2) compare Gles2 ;;
  all) compare Software; compare Gpu; compare Gles2 ;;
  *) compare Software; compare Gpu ;;
esac
