#!/usr/bin/env bash
# pobbly-rankd on a big board: COUNT records (a million by default) written straight into each
# store's format (fill_board.py), the server started on it, then SECONDS of mixed traffic at
# full speed: rank queries from the board's players (each with a place) and their uploads,
# signed afresh for every 10 s, pages of /api/top at random places and the page "/", at once.
# Prints per store and server: the start (from the server's exec to its listening), its memory
# (RSS) when it starts listening, its peak during the start, after every 10 s of traffic and at
# the end, the bytes per record beyond what the same server holds on an empty board, each
# request's rate and the share of 200 answers; and the load average.
#   [RANKD_BINARY=path] [RANKD_BEFORE=path] server/bench/board_bench.sh [SECONDS] [COUNT] [SERVER_THREADS]
# RANKD_BINARY is the server measured (the release build by default); RANKD_BEFORE adds an
# earlier build, run on a copy of the same board right after it. BENCH_STORES chooses fewer
# stores ("sqlite redis"); BOARD_CACHE=DIR keeps the filled boards for the next run. The server runs on cores 0..SERVER_THREADS-1, the four wrk on the
# next four, Redis on the one after, the signing on the rest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
count="${2:-1000000}"
threads="${3:-4}"
stores="${BENCH_STORES:-sqlite redis}"
cores="$(nproc)"
if [ "$cores" -lt $((threads + 6)) ]; then
  echo "board_bench.sh: needs $((threads + 6)) cores, this machine has $cores" >&2
  exit 1
fi
server_cpus="0-$((threads - 1))"
wrk_cpu=("$threads" "$((threads + 1))" "$((threads + 2))" "$((threads + 3))")
redis_cpu="$((threads + 4))"
sign_cpus="$((threads + 5))-$((cores - 1))"
for tool in wrk redis-server redis-cli python3 curl taskset; do
  command -v "$tool" >/dev/null 2>&1 || { echo "board_bench.sh: $tool is missing (scripts/bootstrap installs it)" >&2; exit 1; }
done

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
  servers="rankd before"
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
rss_mb() { awk -v f="$2" '$1 == f":" {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
now_ns() { date +%s%N; }

redis_pid=""
redis_port=""
start_redis() {  # DIR: a Redis on DIR's dump.rdb (if any), then every write synced from there on
  redis_port="$(free_port)"
  taskset -c "$redis_cpu" redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$1" --appendonly no \
    --save "" >"$1/log" 2>&1 &
  redis_pid=$!
  pids+=($!)
  for _ in $(seq 1 600); do
    [ "$(redis-cli -p "$redis_port" ping 2>/dev/null)" = PONG ] && break
    sleep 0.1
  done
  redis-cli -p "$redis_port" config set appendonly yes >/dev/null
  for _ in $(seq 1 600); do
    redis-cli -p "$redis_port" info persistence | grep -q '^aof_rewrite_in_progress:0' && break
    sleep 0.1
  done
  redis-cli -p "$redis_port" config set appendfsync "${REDIS_APPENDFSYNC:-always}" >/dev/null
}
stop() { kill -TERM "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# The boards, once: the server makes the SQLite file's tables, fill_board.py the records.
# BOARD_CACHE=DIR keeps them in DIR for the next run of the same COUNT (filling takes a minute).
boards="${BOARD_CACHE:-$work}"
[ -n "${BOARD_CACHE:-}" ] && boards="$BOARD_CACHE/$count" && mkdir -p "$boards"
for store in $stores; do
  mkdir -p "$boards/board-$store"
  if [ -e "$boards/board-$store/filled" ]; then
    echo "the $store board of $count records from $boards"
    continue
  fi
  echo "filling a $store board of $count records..."
  if [ "$store" = sqlite ]; then
    rm -f "$boards/board-sqlite/board.db"*
    POBBLY_SIGN_KEY="$key" "$rankd" --listen 127.0.0.1:0 --store "sqlite:$boards/board-sqlite/board.db" \
      --access-log off --ready-file "$work/maker.ready" 2>/dev/null &
    maker=$!
    for _ in $(seq 1 500); do [ -s "$work/maker.ready" ] && break; sleep 0.02; done
    stop "$maker"
    python3 "$here/fill_board.py" sqlite "$boards/board-sqlite/board.db" "$count"
  else
    start_redis "$boards/board-redis"
    python3 "$here/fill_board.py" redis "$redis_port" "$count"
    redis-cli -p "$redis_port" save >/dev/null
    stop "$redis_pid"
    rm -rf "$boards/board-redis/appendonlydir"
  fi
  touch "$boards/board-$store/filled"
done

# The traffic's requests, chunk by chunk of 10 s: wrk thread files per kind.
chunks=$(((seconds + 9) / 10))
sign_chunk() {  # RUN CHUNK
  taskset -c "$sign_cpus" python3 "$here/fill_board.py" requests "$key" "$work/req-$1-$2-getrank-" getrank 800000 1 \
    "$2" "$count" &
  local a=$!
  taskset -c "$sign_cpus" python3 "$here/fill_board.py" requests "$key" "$work/req-$1-$2-setrank-" setrank 300000 1 \
    "$2" "$count" &
  local b=$!
  python3 -c "
import random
with open('$work/req-$1-$2-top-0.txt', 'w') as f:
    for _ in range(100000):
        f.write(f'/api/top?offset={random.randrange($count)}&limit=100\n')"
  echo / > "$work/req-$1-$2-page-0.txt"
  wait "$a" "$b"
}

results="$work/results"
: > "$results"
load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
run=0
for store in $stores; do
  for name in $servers; do
    run=$((run + 1))
    for board in empty full; do
      dir="$work/run-$run-$board"
      mkdir -p "$dir"
      if [ "$store" = sqlite ]; then
        [ "$board" = full ] && cp "$boards/board-sqlite/board.db" "$dir/board.db"
        store_at="sqlite:$dir/board.db"
      else
        [ "$board" = full ] && cp "$boards/board-redis/dump.rdb" "$dir/dump.rdb"
        start_redis "$dir"
        store_at="redis://127.0.0.1:$redis_port"
      fi
      [ "$board" = full ] && sign_chunk "$run" 0
      began="$(now_ns)"
      # A server that bounds its replay window gets room for a minute of uploads at full speed.
      bound=()
      "${binary[$name]}" --help 2>&1 | grep -q -- --max-replay-keys && bound=(--max-replay-keys 20000000)
      POBBLY_SIGN_KEY="$key" taskset -c "$server_cpus" "${binary[$name]}" --listen 127.0.0.1:0 --store "$store_at" \
        --threads "$threads" --rate-device 0 --rate-address 0 --rate-search 0 --access-log off "${bound[@]}" \
        --ready-file "$dir/ready" 2>"$dir/err" &
      server=$!
      pids+=($!)
      for _ in $(seq 1 20000); do [ -s "$dir/ready" ] && break; sleep 0.002; done
      ready="$(now_ns)"
      [ -s "$dir/ready" ] || { echo "board_bench.sh: $name did not start on $store" >&2; cat "$dir/err" >&2; exit 1; }
      address="$(cat "$dir/ready")"
      start_ms=$(((ready - began) / 1000000))
      rss="$(rss_mb "$server" VmRSS)"
      peak="$(rss_mb "$server" VmHWM)"
      if [ "$board" = empty ]; then
        echo "fixed $store $name $rss" >> "$results"
        stop "$server"
        [ "$store" = redis ] && stop "$redis_pid"
        continue
      fi
      total="$(curl -s "http://$address/api/top?offset=0&limit=1" | python3 -c 'import json,sys; print(json.load(sys.stdin)["total"])')"
      [ "$total" = "$count" ] || { echo "board_bench.sh: $name on $store holds $total records, not $count" >&2; exit 1; }
      echo "start $store $name $start_ms $rss $peak" | tee -a "$results"
      # On Redis the board is in Redis's memory.
      [ "$store" = redis ] && echo "redis $store $name $(redis-cli -p "$redis_port" info memory | awk -F: '$1 == "used_memory" {printf "%.1f", $2 / 1048576}')" >> "$results"
      for chunk in $(seq 0 $((chunks - 1))); do
        [ "$chunk" -lt $((chunks - 1)) ] && { sign_chunk "$run" $((chunk + 1)) & signer=$!; } || signer=""
        outs=()
        n=0
        for kind_conns in getrank:32 setrank:16 top:8 page:8; do
          kind="${kind_conns%%:*}"
          taskset -c "${wrk_cpu[$n]}" wrk -t1 -c"${kind_conns##*:}" -d10s --latency -s "$here/requests.lua" \
            "http://$address" -- "$work/req-$run-$chunk-$kind-" > "$dir/wrk-$kind" &
          outs+=($!)
          n=$((n + 1))
        done
        for pid in "${outs[@]}"; do wait "$pid"; done
        for kind in getrank setrank top page; do
          echo "traffic $store $name $chunk $kind $(grep '^RESULT ' "$dir/wrk-$kind" | sed 's/^RESULT //')" >> "$results"
        done
        echo "rss $store $name $chunk $(rss_mb "$server" VmRSS)" | tee -a "$results"
        rm -f "$work"/req-"$run"-"$chunk"-*
        [ -n "$signer" ] && wait "$signer"
      done
      stop "$server"
      [ "$store" = redis ] && stop "$redis_pid"
      rm -rf "$dir"
    done
  done
done

python3 - "$results" "$count" "$threads" "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import json, sys
path, count, threads, load_start, load_end = sys.argv[1:]
count = int(count)
fixed, start, rss, traffic, redis = {}, {}, {}, {}, {}
for line in open(path):
    kind, store, name, rest = line.split(" ", 3)
    if kind == "redis":
        redis[(store, name)] = float(rest)
    elif kind == "fixed":
        fixed[(store, name)] = float(rest)
    elif kind == "start":
        ms, r, peak = rest.split()
        start[(store, name)] = (int(ms), float(r), float(peak))
    elif kind == "rss":
        chunk, r = rest.split()
        rss.setdefault((store, name), []).append(float(r))
    else:
        chunk, request, data = rest.split(" ", 2)
        traffic.setdefault((store, name, request), []).append(json.loads(data))
print(f"board of {count} records; server on {threads} cores; load average {load_start} at the start, {load_end} at the end")
for (store, name), (ms, r, peak) in start.items():
    base = fixed.get((store, name), 0.0)
    after = rss.get((store, name), [])
    print(f"{store:6} {name:7} start {ms} ms; RSS {base:.1f} MB on an empty board, {r:.1f} MB at start "
          f"({(r - base) * 1048576 / count:.0f} bytes a record beyond it), peak {peak:.1f} MB during the start")
    if (store, name) in redis:
        print(f"{'':15}Redis's used memory at start: {redis[(store, name)]:.1f} MB "
              f"({redis[(store, name)] * 1048576 / count:.0f} bytes a record)")
    print(f"{'':15}RSS every 10 s of traffic: {', '.join(f'{x:.0f}' for x in after)} MB")
    for request in ("getrank", "setrank", "top", "page"):
        runs = traffic.get((store, name, request), [])
        n = sum(x["requests"] for x in runs)
        t = sum(x["seconds"] for x in runs)
        answered = sum(sum(x["codes"].values()) for x in runs)
        ok = sum(x["codes"].get("200", 0) for x in runs)
        print(f"{'':15}{request:8} {n / t if t else 0:>9.0f} /s, {100 * ok / answered if answered else 0:.1f} % 200")
PY
