#!/usr/bin/env bash
# The rank server's getrank rate with and without proofs being checked, side by side: wrk sends
# pre-signed rank queries for SECONDS, once on an idle server and once while post_proofs.py
# keeps the proof workers busy with bot games' proofs (recorded for this run, their clocks near
# now, so each one is played again in full). Also prints the proofs verified per second.
#   server/bench/proof_load.sh [SECONDS] [SERVER_THREADS] [PROOF_WORKERS]
# The server runs on cores 0..SERVER_THREADS+PROOF_WORKERS-1, wrk and the poster on the next four.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-5}"
threads="${2:-2}"
workers="${3:-2}"
server_cores=$((threads + workers))
if [ "$(nproc)" -lt $((server_cores + 4)) ]; then
  echo "proof_load.sh: needs $((server_cores + 4)) cores" >&2
  exit 1
fi
server_cpus="0-$((server_cores - 1))"
client_cpus="$server_cores-$((server_cores + 3))"

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target pobbly-rankd record_proof >/dev/null
rankd="$root/build/release/server/pobbly-rankd"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
key="bench-key-$RANDOM"

# Bot games of the usual length, started 290 s ago by their clocks (the bot plays minutes of
# game time in a second), so their time stamps of now fit the server's window.
clock=$(($(date +%s) - 290))
proofs=()
for seed in 1 2 3 4 5 6 7 8; do
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$root/build/release/record_proof" "$seed" "$work/p$seed.proof" "$clock" >/dev/null
  proofs+=("$work/p$seed.proof")
done

ready="$work/ready"
POBBLY_SIGN_KEY="$key" taskset -c "$server_cpus" "$rankd" --listen 127.0.0.1:0 --store "sqlite:$work/board.db" \
  --threads "$threads" --proof-workers "$workers" --proof-queue 1000 --rate-device 0 --rate-address 0 \
  --access-log off --ready-file "$ready" 2>"$work/rankd.err" &
pids+=($!)
for _ in $(seq 1 500); do [ -s "$ready" ] && break; sleep 0.02; done
address="$(cat "$ready")"
python3 "$here/presign.py" fill "$key" "$address" 1000

count=$((200000 * seconds))
getrank() {  # LABEL
  python3 "$here/presign.py" write "$key" "$work/req-$1-" getrank "$count" 2
  local line
  line="$(taskset -c "$client_cpus" wrk -t2 -c50 -d"${seconds}s" --latency -s "$here/requests.lua" \
          "http://$address" -- "$work/req-$1-" | grep '^RESULT ')"
  echo "getrank $1: ${line#RESULT }"
}

getrank idle
taskset -c "$client_cpus" python3 "$here/post_proofs.py" "$key" "$address" "$((seconds + 2))" "$((workers * 2))" \
  "${proofs[@]}" > "$work/posted" &
poster=$!
sleep 1
getrank "while-checking-proofs"
wait "$poster"
echo "proofs: $(grep '^RESULT ' "$work/posted" | sed 's/^RESULT //') (with $workers workers)"
