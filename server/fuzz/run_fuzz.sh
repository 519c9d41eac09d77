#!/usr/bin/env bash
# Builds the rank server's request fuzz target with clang in its own build folder and runs it on
# the seed corpus for a while. New inputs go to a scratch folder, so the corpus in the tree stays
# as is; a finding is written to the build folder and fails the run.
#   run_fuzz.sh BUILD_DIR [SECONDS] [extra libFuzzer options...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS]}"
seconds="${2:-20}"
shift $(( $# < 2 ? $# : 2 ))

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$build/request_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=12000 \
  -print_final_stats=1 -dict="$here/request.dict" -artifact_prefix="$build/" "$@" "$scratch" "$here/corpus"
