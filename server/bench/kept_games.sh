#!/usr/bin/env bash
# What keeping each verified entry's game costs: COUNT devices each upload a bot game's score and
# post its proof (keep_games.py), on SQLite and on a Redis of its own, against this build and,
# with RANKD_BEFORE naming the binary of a build that keeps no games, against that one too,
# alternated ROUNDS times. Prints, per run: the proofs' bytes, the server's resident memory with
# the board filled, the SQLite file's bytes after a clean stop and Redis's used_memory; then the
# medians and, with a before build, the cost of one kept game (after - before, over COUNT).
#   server/bench/kept_games.sh [COUNT] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
count="${1:-2000}"
rounds="${2:-2}"

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target pobbly-rankd record_proof >/dev/null
after="$root/build/release/server/pobbly-rankd"
before="${RANKD_BEFORE:-}"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
key="bench-key-$RANDOM"

# Bot games started 290 s ago by their clocks, so that time stamps of now fit the window.
clock=$(($(date +%s) - 290))
proof_scores=()
for seed in 1 2 3 4 5 6 7 8; do
  line="$(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$root/build/release/record_proof" "$seed" "$work/p$seed.proof" "$clock")"
  proof_scores+=("$work/p$seed.proof:$(echo "$line" | awk '{print $2}' | tr -d ,)")
done

results="$work/results"
: > "$results"
run() {  # BUILD_LABEL BINARY STORE ROUND
  local label="$1" binary="$2" store="$3" round="$4" dir="$work/run-$1-$3-$4" redis_pid="" store_at
  mkdir -p "$dir"
  if [ "$store" = redis ]; then
    local port=$((20000 + RANDOM % 20000))
    redis-server --port "$port" --bind 127.0.0.1 --dir "$dir" --save "" --appendonly no >"$dir/redis.log" 2>&1 &
    redis_pid=$!
    pids+=("$redis_pid")
    for _ in $(seq 1 200); do redis-cli -p "$port" ping >/dev/null 2>&1 && break; sleep 0.02; done
    store_at="redis://127.0.0.1:$port"
  else
    store_at="sqlite:$dir/board.db"
  fi
  POBBLY_SIGN_KEY="$key" "$binary" --listen 127.0.0.1:0 --store "$store_at" --proof-workers 4 --rate-device 0 \
    --rate-address 0 --access-log off --ready-file "$dir/ready" 2>"$dir/rankd.err" &
  local server=$!
  pids+=("$server")
  for _ in $(seq 1 500); do [ -s "$dir/ready" ] && break; sleep 0.02; done
  local address result rss memory=0 file=0
  address="$(cat "$dir/ready")"
  result="$(cd "$here" && python3 keep_games.py "$key" "$address" $((1 << 40)) "$count" "${proof_scores[@]}")"
  rss="$(awk '/VmRSS/ {print $2 * 1024}' "/proc/$server/status")"
  if [ "$store" = redis ]; then memory="$(redis-cli -p "$port" info memory | awk -F: '/^used_memory:/ {print $2}' | tr -d '\r')"; fi
  kill -TERM "$server"
  wait "$server" 2>/dev/null || true
  if [ "$store" = sqlite ]; then file="$(cat "$dir"/board.db* | wc -c)"; fi
  if [ -n "$redis_pid" ]; then kill -TERM "$redis_pid"; wait "$redis_pid" 2>/dev/null || true; fi
  pids=()  # both ended: nothing of this run is left to stop
  echo "$label $store round=$round $result rss=$rss sqlite_file=$file redis_used=$memory" | tee -a "$results"
}

load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  for store in sqlite redis; do
    if [ -n "$before" ]; then run before "$before" "$store" "$round"; fi
    run after "$after" "$store" "$round"
  done
done
load_end="$(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$count" "$load_start" "$load_end" <<'PY'
import re, statistics, sys
path, count, load_start, load_end = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
runs = {}
for line in open(path):
    label, store = line.split()[:2]
    fields = dict(re.findall(r"(\w+)=(\d+)", line))
    runs.setdefault((label, store), []).append({k: int(v) for k, v in fields.items()})
def median(label, store, field):
    values = [r[field] for r in runs.get((label, store), [])]
    return statistics.median(values) if values else None
for store, measure in (("sqlite", "sqlite_file"), ("redis", "redis_used")):
    after = runs[("after", store)]
    print(f"{store}: {count} devices, verified {median('after', store, 'verified'):.0f}, "
          f"proof bytes a game {median('after', store, 'proof_bytes') / count:.0f}")
    for label in ("before", "after"):
        if (label, store) in runs:
            print(f"  {label}: rss {median(label, store, 'rss') / 1e6:.1f} MB, "
                  f"{measure} {median(label, store, measure) / 1e6:.2f} MB")
    if ("before", store) in runs:
        for field in ("rss", measure):
            cost = (median("after", store, field) - median("before", store, field)) / count
            print(f"  a kept game costs {cost:.0f} bytes of {field}")
print(f"load average {load_start} before, {load_end} after")
PY
