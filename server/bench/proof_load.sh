#!/usr/bin/env bash
# The rank server's getrank rate with and without proofs being checked, side by side: wrk sends
# pre-signed rank queries for SECONDS, on an idle server and while post_proofs.py keeps the
# proof workers busy with bot games' proofs (recorded for this run, their clocks near now, so
# each one is played again in full), the two alternated ROUNDS times on one server. Every batch
# of queries comes from devices of its own, so none is a replay of an earlier batch's; a fifth
# of each batch's devices have a score on the board (myrank). Prints each batch with the count
# of every HTTP status among its answers, then the medians and ranges of the two rates and of
# the proofs verified per second, and the load average. Exits 1 when fewer than 99% of a
# batch's answers are 200 (the rate would then measure refusals).
#   server/bench/proof_load.sh [SECONDS] [SERVER_THREADS] [PROOF_WORKERS] [ROUNDS]
# The server runs on cores 0..SERVER_THREADS+PROOF_WORKERS-1, wrk and the poster on the next four.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-5}"
threads="${2:-2}"
workers="${3:-2}"
rounds="${4:-3}"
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
# game time in a second), so their time stamps of now fit the server's window: for as long as
# the shortest game lasts (four minutes) past its recording, which covers a dozen rounds of 5 s
# (proofs that fail the clock check are counted as not verified).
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

count=$((200000 * seconds))
devices="$(python3 "$here/presign.py" devices "$count")"
batches=$((2 * rounds))
# Batch b queries from devices b*devices .. (b+1)*devices-1; every fifth of them has a score.
# The board is filled for all batches before the first, so it is the same for all of them.
fills=()
for b in $(seq 0 $((batches - 1))); do
  python3 "$here/presign.py" fill "$key" "$address" $((devices / 5)) $((b * devices)) 5 &
  fills+=($!)
done
for pid in "${fills[@]}"; do wait "$pid"; done

results="$work/results"
: > "$results"
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
batch=0
getrank() {  # LABEL ROUND; the requests are written before anything else starts
  local line
  line="$(taskset -c "$client_cpus" wrk -t2 -c50 -d"${seconds}s" --latency -s "$here/requests.lua" \
          "http://$address" -- "$work/req-$batch-" | grep '^RESULT ')"
  echo "round $2 getrank $1: ${line#RESULT }"
  echo "getrank $1 ${line#RESULT }" >> "$results"
  batch=$((batch + 1))
}
write_batch() {
  python3 "$here/presign.py" write "$key" "$work/req-$batch-" getrank "$count" 2 $((batch * devices))
}

for round in $(seq 1 "$rounds"); do
  write_batch
  getrank idle "$round"
  write_batch
  taskset -c "$client_cpus" python3 "$here/post_proofs.py" --first-device $(((1 << 40) + round * (1 << 32))) \
    "$key" "$address" "$((seconds + 2))" "$((workers * 2))" "${proofs[@]}" > "$work/posted" &
  poster=$!
  sleep 1
  getrank "while-checking-proofs" "$round"
  wait "$poster"
  line="$(grep '^RESULT ' "$work/posted" | sed 's/^RESULT //')"
  echo "round $round proofs: $line (with $workers workers)"
  echo "proofs $line" >> "$results"
done

python3 - "$results" "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)" "$threads" "$workers" <<'PY'
import json, statistics, sys
results, load_start, load_end, cores, threads, workers = sys.argv[1:]
rates = {"idle": [], "while-checking-proofs": []}
proofs, failed = [], []
for n, line in enumerate(open(results)):
    kind, rest = line.split(" ", 1)
    if kind == "proofs":
        fields = dict(f.split("=") for f in rest.split())
        proofs.append(float(fields["per_second"]))
        if int(fields["verified"]) != int(fields["posted"]):
            print(f"note: {int(fields['posted']) - int(fields['verified'])} of {fields['posted']} proofs not verified")
        continue
    label, data = rest.split(" ", 1)
    r = json.loads(data)
    answered = sum(r["codes"].values())
    ok = r["codes"].get("200", 0)
    if answered == 0 or ok < 0.99 * answered:
        failed.append(f"{label} batch: {ok} of {answered} answers are 200 ({r['codes']})")
    rates[label].append(r["rps"])

def spread(xs, digits=0):
    if not xs:
        return "none"
    return f"median {statistics.median(xs):.{digits}f}, range {min(xs):.{digits}f}-{max(xs):.{digits}f} over {len(xs)}"

print()
print(f"{threads} server threads, {workers} proof workers; load average {load_start} at the start, "
      f"{load_end} at the end ({cores} cores)")
print(f"getrank/s idle:                  {spread(rates['idle'])}")
print(f"getrank/s while checking proofs: {spread(rates['while-checking-proofs'])}")
if rates["idle"] and rates["while-checking-proofs"]:
    print(f"ratio of the medians: {statistics.median(rates['while-checking-proofs']) / statistics.median(rates['idle']):.2f}")
print(f"proofs verified/s:               {spread(proofs, 1)}")
for f in failed:
    print("FAIL: " + f)
sys.exit(1 if failed else 0)
PY
