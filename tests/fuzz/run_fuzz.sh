#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build folder and runs one of them on its seed
# corpus for a while. New inputs go to a scratch folder, so the corpus in the tree stays as is;
# a finding is written to the build folder and fails the run.
#   run_fuzz.sh BUILD_DIR [SECONDS] [TARGET] [extra libFuzzer options...]
# TARGET is archive (the default), script, replay, particle, command_line or proof. For a long run on
# several cores add -fork=N (or -jobs=N -workers=N). POBBLY_FUZZ_BUILT=1 skips the build (the
# test suite builds once, then runs the targets side by side).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run_fuzz.sh BUILD_DIR [SECONDS] [TARGET] [libFuzzer options...]}"
seconds="${2:-20}"
target=archive
if [[ $# -ge 3 && "$3" != -* ]]; then
  target="$3"
  shift 3
else
  shift $(( $# < 2 ? $# : 2 ))
fi

case "$target" in
  archive) corpus="$here/corpus"; options=(-max_len=70000 -dict="$here/json.dict") ;;
  script) corpus="$here/corpus_script"; options=(-max_len=4096 -dict="$here/script.dict") ;;
  replay) corpus="$here/corpus_replay"; options=(-max_len=8192 -dict="$here/json.dict") ;;
  particle) corpus="$here/corpus_particle"; options=(-max_len=8192 -dict="$here/plist.dict") ;;
  command_line) corpus="$here/corpus_command_line"; options=(-max_len=512 -dict="$here/command_line.dict") ;;
  proof) corpus="$here/corpus_proof"; options=(-max_len=8192) ;;
  *) echo "run_fuzz.sh: unknown target '$target' (archive, script, replay, particle, command_line, proof)" >&2; exit 2 ;;
esac

if [[ "${POBBLY_FUZZ_BUILT:-}" != 1 ]]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" >/dev/null
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$build/${target}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 "${options[@]}" \
  -print_final_stats=1 -artifact_prefix="$build/${target}-" "$@" "$scratch" "$corpus"
