#!/bin/sh
# The main menu's idle cost: the share of one core a windowed program uses on the main menu of a
# returning player (the first-play guide done, a fresh data folder each run), counted from its
# user and system time between 5 s and 15 s after its start. With a second program, the two run
# in turn, RUNS times each, as pairs. Prints each run and the load average beside it. Needs a
# display (DISPLAY, e.g. Xvfb :57 -screen 0 1280x1024x24, whose software renderer the window uses).
#   bench/idle_menu.sh PROGRAM [OTHER_PROGRAM] [RUNS]
set -eu
first=$1
second=${2:-}
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)

cpu() {  # user + system time of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

idle() {
  data="$work/data-$(date +%s%N)"
  "$1" --headless --frames 1 --data-dir "$data" >/dev/null 2>&1
  sqlite3 "$data/settings.db" "insert or replace into settings values('jiaocheng','int',20)"
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$1" --data-dir "$data" >/dev/null 2>&1 &
  pid=$!
  sleep 5
  a=$(cpu "$pid")
  sleep 10
  b=$(cpu "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$data"
  echo "$1: $(awk -v a="$a" -v b="$b" -v t="$ticks" 'BEGIN { printf "%.1f", (b - a) * 100 / t / 10 }') % of a core  ($(uptime | sed 's/.*load/load/'))"
}

i=1
while [ "$i" -le "$runs" ]; do
  idle "$first"
  [ -n "$second" ] && idle "$second"
  i=$((i + 1))
done
