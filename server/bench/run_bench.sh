#!/usr/bin/env bash
# Benchmarks pobbly-rankd against nginx serving the server's own reply bytes from files, on the
# same cores, alternated ROUNDS times in one run: getrank and setrank (signed afresh for every
# batch, so none is answered as a replay), /api/top and the page "/", on SQLite and on Redis.
# Prints every batch with the count of each HTTP status among its answers, then per request and
# store the median rate, its ratio to nginx's in the same round (median and range), and the
# median p50 and p99 latencies beside nginx's; exits 1 when fewer than 99% of a batch's answers
# are 200 (its rate would measure refusals).
#   [RANKD_BINARY=path] [RANKD_BEFORE=path] server/bench/run_bench.sh [SECONDS] [CONNECTIONS] [SERVER_THREADS] [ROUNDS]
# RANKD_BINARY is the server measured (the release build by default); RANKD_BEFORE adds an
# earlier build, measured in the same rounds, with the ratio of the two. BENCH_STORES and
# BENCH_KINDS choose fewer stores ("sqlite redis") or requests ("getrank setrank top page").
# The servers and nginx run on cores 0..SERVER_THREADS-1 (SERVER_THREADS request threads, or
# nginx workers), wrk (2 threads) on the next two, Redis on the one after, the signing of the
# next round's requests on the rest. Rate limits and the access log are off so the figures show
# the request path itself.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-3}"
connections="${2:-64}"
threads="${3:-4}"
rounds="${4:-5}"
stores="${BENCH_STORES:-sqlite redis}"
kinds="${BENCH_KINDS:-getrank setrank top page}"
cores="$(nproc)"
if [ "$cores" -lt $((threads + 4)) ]; then
  echo "run_bench.sh: needs $((threads + 4)) cores, this machine has $cores" >&2
  exit 1
fi
server_cpus="0-$((threads - 1))"
client_cpus="$threads-$((threads + 1))"
redis_cpu="$((threads + 2))"
sign_cpus="$((threads + 3))-$((cores - 1))"
for tool in wrk nginx redis-server redis-cli python3 curl taskset; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "run_bench.sh: $tool is missing (scripts/bootstrap installs it)" >&2; exit 1; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

cd "$root"
if [ -n "${RANKD_BINARY:-}" ]; then
  rankd="$RANKD_BINARY"
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target pobbly-rankd >/dev/null
  rankd="$root/build/release/server/pobbly-rankd"
fi
servers="rankd"
declare -A binary=([rankd]="$rankd")
if [ -n "${RANKD_BEFORE:-}" ]; then
  binary[before]="$RANKD_BEFORE"
  servers="before rankd"
fi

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
wait_for() { for _ in $(seq 1 500); do [ -s "$1" ] && return 0; sleep 0.02; done; echo "run_bench.sh: $2 did not start" >&2; cat "$3" >&2 2>/dev/null; exit 1; }

# Each getrank batch asks from devices of its own, every fifth of them with a record (myrank);
# the uploads come from devices with a record, so the board keeps its size through the run.
count=$((300000 * seconds))  # enough for 300000 requests a second; past that they repeat (reported)
devices="$(python3 "$here/presign.py" devices "$count")"
batches_per_server=$((rounds))
declare -A url
start_server() {  # NAME STORE
  local name="$1" store="$2" ready="$work/$1-$2.ready" address
  local store_at="sqlite:$work/$name.db"
  if [ "$store" = redis ]; then
    local port
    port="$(free_port)"
    mkdir -p "$work/redis-$name"
    # Every write synced (appendfsync always, as the tests run it) unless REDIS_APPENDFSYNC says
    # otherwise (everysec: a Redis crash may lose the last second).
    taskset -c "$redis_cpu" redis-server --port "$port" --bind 127.0.0.1 --dir "$work/redis-$name" \
      --appendonly yes --appendfsync "${REDIS_APPENDFSYNC:-always}" --save "" >"$work/redis-$name/log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do redis-cli -p "$port" ping >/dev/null 2>&1 && break; sleep 0.05; done
    store_at="redis://127.0.0.1:$port"
  fi
  POBBLY_SIGN_KEY="$key" taskset -c "$server_cpus" "${binary[$name]}" --listen 127.0.0.1:0 --store "$store_at" \
    --threads "$threads" --rate-device 0 --rate-address 0 --rate-search 0 --access-log off --ready-file "$ready" \
    2>"$work/$name-$store.err" &
  pids+=($!)
  wait_for "$ready" "pobbly-rankd ($name, $store)" "$work/$name-$store.err"
  address="$(cat "$ready")"
  url[$name-$store]="http://$address"
  local fills=()
  for b in $(seq 0 $((batches_per_server - 1))); do
    taskset -c "$sign_cpus" python3 "$here/presign.py" fill "$key" "$address" $((devices / 5)) $((b * devices)) 5 &
    fills+=($!)
  done
  for pid in "${fills[@]}"; do wait "$pid"; done
}
for store in $stores; do
  for name in $servers; do start_server "$name" "$store"; done
done
first_store="${stores%% *}"
board_size="$(curl -s "${url[rankd-$first_store]}/api/top?offset=0&limit=1" | python3 -c 'import json,sys; print(json.load(sys.stdin)["total"])')"

# The bytes nginx serves: the measured server's own answers on the same board.
sample="${url[rankd-$first_store]}"
query_target="$(python3 -c "
import sys; sys.path.insert(0, '$here'); import presign, time
print(presign.query(b'$key', 5, int(time.time()) + 150))")"
top_target="/api/top?offset=0&limit=100"
curl -s "$sample$query_target" > "$work/getrank.body"
printf '%s' '~~~~~~{"status":"ok"}' > "$work/setrank.body"
curl -s "$sample$top_target" > "$work/top.body"
curl -s "$sample/" > "$work/page.body"
grep -q '"top10"' "$work/getrank.body" || { echo "run_bench.sh: no getrank reply to copy" >&2; exit 1; }
grep -q '"entries"' "$work/top.body" || { echo "run_bench.sh: no /api/top reply to copy" >&2; exit 1; }

nginx_port="$(free_port)"
mkdir -p "$work/nginx"
{
  [ "$(id -u)" = 0 ] && echo "user root;"
  cat <<CONF
worker_processes $threads;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /tools/tkxq/getrank.php { default_type "text/plain; charset=utf-8"; alias $work/getrank.body; }
    location = /tools/tkxq/setrank.php { default_type "text/plain; charset=utf-8"; alias $work/setrank.body; }
    location = /api/top { default_type "application/json"; alias $work/top.body; }
    location = / { default_type "text/html; charset=utf-8"; root $work; try_files /page.body =404; }
  }
}
CONF
} > "$work/nginx/nginx.conf"
taskset -c "$server_cpus" "$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>"$work/nginx/stderr" &
pids+=($!)
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$nginx_port/api/top" >/dev/null && break; sleep 0.05; done

# The request files of one batch: REQUESTS-<n>.txt for wrk's thread n.
prepare() {  # KIND ROUND SERVER_INDEX FILES_PREFIX
  local kind="$1" round="$2" index="$3" prefix="$4"
  case "$kind" in
    getrank)
      python3 "$here/presign.py" write "$key" "$prefix" getrank "$count" 2 $(((round - 1) * devices)) ;;
    setrank)
      python3 "$here/presign.py" uploads "$key" "$prefix" "$count" 2 $((round * 10 + index)) 0 5 $((devices / 5)) ;;
    top) for n in 0 1; do echo "$top_target" > "$prefix$n.txt"; done ;;
    page) for n in 0 1; do echo "/" > "$prefix$n.txt"; done ;;
  esac
}

# prepare, on the cores left for signing.
signed() { taskset -cp "$sign_cpus" "$BASHPID" >/dev/null; prepare "$@"; }

results="$work/results"
: > "$results"
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  # The round's requests, signed now (within the servers' time window for the whole round).
  signing=()
  for kind in $kinds; do
    signed "$kind" "$round" 0 "$work/r$round-nginx-$kind-" &
    signing+=($!)
    for store in $stores; do
      index=1
      for name in $servers; do
        signed "$kind" "$round" "$index" "$work/r$round-$name-$store-$kind-" &
        signing+=($!)
        index=$((index + 1))
      done
    done
  done
  for pid in "${signing[@]}"; do wait "$pid"; done
  # Odd rounds measure the earlier build first, even ones the later: neither always follows nginx.
  order="$servers"
  [ $((round % 2)) = 0 ] && order="$(tr ' ' '\n' <<<"$servers" | tac | tr '\n' ' ')"
  for kind in $kinds; do
    targets=("nginx nginx http://127.0.0.1:$nginx_port $work/r$round-nginx-$kind-")
    for store in $stores; do
      for name in $order; do targets+=("$name $store ${url[$name-$store]} $work/r$round-$name-$store-$kind-"); done
    done
    for target in "${targets[@]}"; do
      read -r name store address prefix <<<"$target"
      line="$(taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"${seconds}s" --latency \
              -s "$here/requests.lua" "$address" -- "$prefix" | grep '^RESULT ')"
      echo "round $round $kind $name $store ${line#RESULT }" | tee -a "$results"
    done
    # The signed files of this batch are done with.
    rm -f "$work"/r"$round"-*-"$kind"-*.txt
  done
done

echo
python3 - "$results" "$connections" "$threads" "$rounds" "$board_size" "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import json, statistics, sys
path, connections, threads, rounds, board, load_start, load_end = sys.argv[1:]
rows, failed = {}, []
for line in open(path):
    _, rnd, kind, name, store, data = line.split(" ", 5)
    r = json.loads(data)
    answered = sum(r["codes"].values())
    ok = r["codes"].get("200", 0)
    if answered == 0 or ok < 0.99 * answered:
        failed.append(f"round {rnd} {kind} {name} {store}: {ok} of {answered} answers are 200 ({r['codes']})")
    if r["wrapped"] and kind in ("getrank", "setrank") and name != "nginx":
        failed.append(f"round {rnd} {kind} {name} {store}: ran out of signed requests ({r['wrapped']} threads)")
    rows[(int(rnd), kind, name, store)] = r

def med(xs):
    return statistics.median(xs) if xs else 0.0

print(f"wrk 2 threads, {connections} connections; servers and nginx ({threads} threads / workers) on the same "
      f"{threads} cores, {rounds} rounds alternated; board of {board} records")
print(f"load average {load_start} at the start, {load_end} at the end")
print(f"{'request':8} {'store':6} {'server':7} {'req/s':>9} {'x nginx':>8} {'(range)':>12} {'p50 ms':>7} "
      f"{'p99 ms':>7} {'nginx p50/p99':>14}")
kinds = sorted({k for (_, k, _, _) in rows}, key=["getrank", "setrank", "top", "page"].index)
for kind in kinds:
    nginx = [r for (rnd, k, n, s), r in rows.items() if k == kind and n == "nginx"]
    nginx_line = f"{med([r['p50_ms'] for r in nginx]):.2f} / {med([r['p99_ms'] for r in nginx]):.2f}"
    print(f"{kind:8} {'-':6} {'nginx':7} {med([r['rps'] for r in nginx]):>9.0f}")
    pairs = sorted({(s, n) for (_, k, n, s) in rows if k == kind and n != "nginx"})
    for store, name in pairs:
        mine = {rnd: r for (rnd, k, n, s), r in rows.items() if k == kind and n == name and s == store}
        ratios = [mine[rnd]["rps"] / rows[(rnd, kind, "nginx", "nginx")]["rps"] for rnd in mine
                  if (rnd, kind, "nginx", "nginx") in rows and rows[(rnd, kind, "nginx", "nginx")]["rps"]]
        spread = f"({min(ratios):.2f}-{max(ratios):.2f})" if ratios else ""
        print(f"{kind:8} {store:6} {name:7} {med([r['rps'] for r in mine.values()]):>9.0f} {med(ratios):>8.2f} "
              f"{spread:>12} {med([r['p50_ms'] for r in mine.values()]):>7.2f} "
              f"{med([r['p99_ms'] for r in mine.values()]):>7.2f} {nginx_line:>14}")
    for store in sorted({s for s, _ in pairs}):
        before = [r["rps"] for (rnd, k, n, s), r in rows.items() if k == kind and n == "before" and s == store]
        after = [r["rps"] for (rnd, k, n, s), r in rows.items() if k == kind and n == "rankd" and s == store]
        if before and after:
            print(f"{kind:8} {store:6} rankd / before: {med(after) / med(before):.2f}")
for f in failed:
    print("FAIL: " + f)
sys.exit(1 if failed else 0)
PY
