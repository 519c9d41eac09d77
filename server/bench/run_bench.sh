#!/usr/bin/env bash
# Benchmarks pobbly-rankd against nginx serving the same reply bytes from a file, in one run, on
# the same cores: getrank and setrank (pre-signed, unique requests) with wrk, on SQLite and on
# Redis. Prints requests per second, p50 and p99 latency and the ratio to nginx.
#   [RANKD_BINARY=path] server/bench/run_bench.sh [SECONDS] [CONNECTIONS] [SERVER_THREADS]
# The server (and nginx) run on cores 0..SERVER_THREADS-1, wrk on the next four, Redis on the one
# after. Rate limits and the access log are off so the figures show the request path itself.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-5}"
connections="${2:-100}"
threads="${3:-4}"
cores="$(nproc)"
if [ "$cores" -lt $((threads + 5)) ]; then
  echo "run_bench.sh: needs $((threads + 5)) cores, this machine has $cores" >&2
  exit 1
fi
server_cpus="0-$((threads - 1))"
client_cpus="$threads-$((threads + 3))"
redis_cpu="$((threads + 4))"
for tool in wrk nginx redis-server python3 curl; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "run_bench.sh: $tool is missing (scripts/bootstrap installs it)" >&2; exit 1; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

cd "$root"
# RANKD_BINARY benchmarks another build of the server (an earlier one, to compare) instead.
if [ -n "${RANKD_BINARY:-}" ]; then
  rankd="$RANKD_BINARY"
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target pobbly-rankd >/dev/null
  rankd="$root/build/release/server/pobbly-rankd"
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
wait_for() { for _ in $(seq 1 500); do [ -s "$1" ] && return 0; sleep 0.02; done; echo "run_bench.sh: $2 did not start" >&2; exit 1; }

# Enough unique requests for a rate of 400000 per second; more would be replays (reported).
count=$((400000 * seconds))
guess_threads=4
results="$work/results"
: > "$results"

run_wrk() {  # LABEL URL KIND
  local label="$1" url="$2" kind="$3"
  python3 "$here/presign.py" write "$key" "$work/req-$kind-" "$kind" "$count" "$guess_threads"
  local line
  line="$(taskset -c "$client_cpus" wrk -t"$guess_threads" -c"$connections" -d"${seconds}s" --latency \
          -s "$here/requests.lua" "$url" -- "$work/req-$kind-" | grep '^RESULT ')"
  echo "$label $kind ${line#RESULT }" | tee -a "$results"
}

rankd_url=""
start_rankd() {  # STORE NAME; sets rankd_url
  local ready="$work/$2.ready"
  POBBLY_SIGN_KEY="$key" taskset -c "$server_cpus" "$rankd" --listen 127.0.0.1:0 --store "$1" \
    --threads "$threads" --rate-device 0 --rate-address 0 --access-log off --ready-file "$ready" \
    2>"$work/$2.err" &
  pids+=($!)
  wait_for "$ready" "pobbly-rankd ($2)"
  rankd_url="http://$(cat "$ready")"
}

# SQLite.
start_rankd "sqlite:$work/board.db" sqlite
sqlite_url="$rankd_url"
python3 "$here/presign.py" fill "$key" "${sqlite_url#http://}" 1000
# The reply bytes nginx serves: a real getrank answer (top ten of 1000) and an upload's "ok".
query_target="$(python3 -c "
import sys; sys.path.insert(0, '$here'); import presign, time
print(presign.query(b'$key', 5, int(time.time()) + 150))")"
curl -s "$sqlite_url$query_target" > "$work/getrank.body"
printf '%s' '~~~~~~{"status":"ok"}' > "$work/setrank.body"
grep -q '"top10"' "$work/getrank.body" || { echo "run_bench.sh: no getrank reply to copy" >&2; exit 1; }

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
  }
}
CONF
} > "$work/nginx/nginx.conf"
taskset -c "$server_cpus" "$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>"$work/nginx/stderr" &
pids+=($!)
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$nginx_port/tools/tkxq/getrank.php" >/dev/null && break; sleep 0.05; done

run_wrk nginx "http://127.0.0.1:$nginx_port" getrank
run_wrk sqlite "$sqlite_url" getrank
run_wrk nginx "http://127.0.0.1:$nginx_port" setrank
run_wrk sqlite "$sqlite_url" setrank

# Redis, with every write synced (appendfsync always, as the tests run it) unless
# REDIS_APPENDFSYNC says otherwise (everysec: a Redis crash may lose the last second).
redis_port="$(free_port)"
mkdir -p "$work/redis"
taskset -c "$redis_cpu" redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$work/redis" \
  --appendonly yes --appendfsync "${REDIS_APPENDFSYNC:-always}" --save "" >"$work/redis/log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.05; done
start_rankd "redis://127.0.0.1:$redis_port" redis
redis_url="$rankd_url"
python3 "$here/presign.py" fill "$key" "${redis_url#http://}" 1000
run_wrk redis "$redis_url" getrank
run_wrk redis "$redis_url" setrank

echo
python3 - "$results" "$connections" "$threads" <<'PY'
import json, sys
rows = {}
for line in open(sys.argv[1]):
    label, kind, data = line.split(" ", 2)
    rows[(label, kind)] = json.loads(data)
print(f"{sys.argv[2]} connections, {sys.argv[3]} server threads / nginx workers on the same cores, "
      f"load average at the end {open('/proc/loadavg').read().split()[0]}")
print(f"{'server':8} {'request':8} {'req/s':>10} {'p50 ms':>8} {'p99 ms':>8} {'x nginx':>8} {'non-2xx':>8}")
for (label, kind), r in rows.items():
    base = rows.get(("nginx", kind))
    ratio = r["rps"] / base["rps"] if base else 0
    print(f"{label:8} {kind:8} {r['rps']:>10.0f} {r['p50_ms']:>8.3f} {r['p99_ms']:>8.3f} {ratio:>8.2f} {r['non2xx']:>8}"
          + (f"  ({r['wrapped']} threads ran out of unique requests)" if r['wrapped'] else ""))
PY
