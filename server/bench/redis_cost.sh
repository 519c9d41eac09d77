#!/usr/bin/env bash
# What the rank server's requests cost Redis itself: Redis's own time (its command statistics)
# per upload and per page of /api/top, and the uploads per script call (how many each batch
# holds), while wrk sends signed uploads, then pages, for SECONDS each, on a board of 1000
# records. Redis's time is what bounds every server sharing it, and depends little on the
# machine's load. RANKD_BEFORE names an earlier build, alternated with it ROUNDS times.
#   [RANKD_BINARY=path] [RANKD_BEFORE=path] server/bench/redis_cost.sh [SECONDS] [ROUNDS]
# The server runs on cores 0-3, wrk on 4-5, Redis (every write synced) on 6.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-4}"
rounds="${2:-3}"
cd "$root"
if [ -n "${RANKD_BINARY:-}" ]; then
  rankd="$RANKD_BINARY"
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target pobbly-rankd >/dev/null
  rankd="$root/build/release/server/pobbly-rankd"
fi
servers=("rankd=$rankd")
[ -n "${RANKD_BEFORE:-}" ] && servers=("before=$RANKD_BEFORE" "${servers[@]}")

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
key="bench-key-$RANDOM"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
redis_usec() { redis-cli -p "$1" info commandstats | awk -F'[=,]' '/^cmdstat_evalsha:/ {print $2, $4}'; }

load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  for entry in "${servers[@]}"; do
    name="${entry%%=*}"
    dir="$work/$round-$name"
    mkdir -p "$dir"
    port="$(free_port)"
    taskset -c 6 redis-server --port "$port" --bind 127.0.0.1 --dir "$dir" --appendonly yes --appendfsync always \
      --save "" >"$dir/redis.log" 2>&1 &
    redis=$!
    pids+=($!)
    for _ in $(seq 1 100); do [ "$(redis-cli -p "$port" ping 2>/dev/null)" = PONG ] && break; sleep 0.05; done
    POBBLY_SIGN_KEY="$key" taskset -c 0-3 "${entry#*=}" --listen 127.0.0.1:0 --store "redis://127.0.0.1:$port" \
      --threads 4 --rate-device 0 --rate-address 0 --rate-search 0 --access-log off --ready-file "$dir/ready" \
      2>"$dir/err" &
    server=$!
    pids+=($!)
    for _ in $(seq 1 500); do [ -s "$dir/ready" ] && break; sleep 0.02; done
    address="$(cat "$dir/ready")"
    python3 "$here/presign.py" fill "$key" "$address" 1000
    python3 "$here/presign.py" uploads "$key" "$dir/up-" $((100000 * seconds)) 2 "$round" 0 1 1000
    for n in 0 1; do echo "/api/top?offset=0&limit=100" > "$dir/top-$n.txt"; done
    for kind in up top; do
      redis-cli -p "$port" config resetstat >/dev/null
      line="$(taskset -c 4-5 wrk -t2 -c64 -d"${seconds}s" -s "$here/requests.lua" "http://$address" -- "$dir/$kind-" |
              grep '^RESULT ')"
      echo "$round $name $kind $(redis_usec "$port") ${line#RESULT }" >> "$work/results"
    done
    kill -TERM "$server" "$redis" 2>/dev/null || true
    wait "$server" "$redis" 2>/dev/null || true
  done
done

python3 - "$work/results" "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    rnd, name, kind, calls, usec, data = line.split(" ", 5)
    r = json.loads(data)
    ok = r["codes"].get("200", 0)
    rows.setdefault((name, kind), []).append((int(usec) / max(ok, 1), ok / max(int(calls), 1), r["rps"],
                                              ok / max(sum(r["codes"].values()), 1)))
print(f"load average {sys.argv[2]} at the start, {sys.argv[3]} at the end; medians of the rounds")
for (name, kind), xs in sorted(rows.items()):
    what = "an upload" if kind == "up" else "a page of /api/top"
    med = lambda i: statistics.median(x[i] for x in xs)
    print(f"{name:7} Redis {med(0):6.1f} us {what}, {med(1):5.1f} a script call, {med(2):7.0f} /s, "
          f"{100 * min(x[3] for x in xs):.1f} % 200 at least")
PY
