#!/usr/bin/env bash
# Capacity across servers: server/nginx/pobbly-rankd.conf (nginx balancing pobbly-rankd
# servers on loopback, all on one Redis) with one server and with four, alternated ROUNDS
# times in one run: getrank and setrank (pre-signed, unique requests, with wrk) and proofs
# checked per second (bot games' proofs, with post_proofs.py), all through nginx. Prints each
# figure, the ratio of four servers to one, the share of a core Redis used meanwhile (where
# the scaling stops: Redis runs its scripts on one core) and the load average.
#   server/bench/balanced_bench.sh [SECONDS] [CONNECTIONS] [SERVER_THREADS] [ROUNDS]
# Cores: server i on SERVER_THREADS cores of its own from 0, nginx (2 workers) on the next
# two, the clients on the next three, Redis on the one after: 4 x SERVER_THREADS + 6 cores.
# Rate limits and the access log are off so the figures show the request path itself.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-5}"
connections="${2:-128}"
threads="${3:-2}"
rounds="${4:-2}"
servers=4
cores="$(nproc)"
need=$((servers * threads + 6))
if [ "$cores" -lt "$need" ]; then
  echo "balanced_bench.sh: needs $need cores, this machine has $cores" >&2
  exit 1
fi
nginx_cpus="$((servers * threads))-$((servers * threads + 1))"
client_cpus="$((servers * threads + 2))-$((servers * threads + 4))"
redis_cpu="$((servers * threads + 5))"
for tool in wrk nginx redis-server redis-cli python3 curl; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "balanced_bench.sh: $tool is missing (scripts/bootstrap installs it)" >&2; exit 1; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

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
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Redis as server/README.md runs it: every write synced before it is answered.
redis_port="$(free_port)"
mkdir -p "$work/redis"
taskset -c "$redis_cpu" redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$work/redis" \
  --appendonly yes --appendfsync "${REDIS_APPENDFSYNC:-always}" --save "" >"$work/redis/log" 2>&1 &
pids+=($!)
redis_pid=$!
for _ in $(seq 1 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.05; done

ports=()
for i in $(seq 0 $((servers - 1))); do
  port="$(free_port)"
  ports+=("$port")
  first=$((i * threads))
  POBBLY_SIGN_KEY="$key" taskset -c "$first-$((first + threads - 1))" "$rankd" --listen "127.0.0.1:$port" \
    --store "redis://127.0.0.1:$redis_port" --threads "$threads" --proof-workers "$threads" --proof-queue 1000 \
    --rate-device 0 --rate-address 0 --rate-search 0 --max-connections-per-address 0 --access-log off \
    --proxy-address 127.0.0.1 --ready-file "$work/rankd$i.ready" 2>"$work/rankd$i.err" &
  pids+=($!)
done
for i in $(seq 0 $((servers - 1))); do
  for _ in $(seq 1 500); do [ -s "$work/rankd$i.ready" ] && break; sleep 0.02; done
  [ -s "$work/rankd$i.ready" ] || { echo "balanced_bench.sh: server $i did not start" >&2; cat "$work/rankd$i.err" >&2; exit 1; }
done
python3 "$here/presign.py" fill "$key" "127.0.0.1:${ports[0]}" 1000

# The shipped configuration, twice: with the four servers' ports, and with the first only.
four_port="$(free_port)"
one_port="$(free_port)"
shipped="$root/server/nginx/pobbly-rankd.conf"
site() {  # LISTEN_PORT UPSTREAM_NAME SERVER_COUNT
  local out="" n=0
  out="$(sed -e "s/listen 127.0.0.1:8080;/listen 127.0.0.1:$1;/" -e "s/pobbly_rankd/$2/g" "$shipped")"
  for default in 8577 8578 8579 8580; do
    if [ "$n" -lt "$3" ]; then
      out="$(sed "s/127.0.0.1:$default /127.0.0.1:${ports[$n]} /" <<<"$out")"
    else
      out="$(grep -v "127.0.0.1:$default " <<<"$out")"
    fi
    n=$((n + 1))
  done
  printf '%s\n' "$out"
}
mkdir -p "$work/nginx"
{
  [ "$(id -u)" = 0 ] && echo "user root;"
  cat <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
$(site "$four_port" rankd_four "$servers")
$(site "$one_port" rankd_one 1)
}
CONF
} > "$work/nginx/nginx.conf"
taskset -c "$nginx_cpus" "$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>"$work/nginx/stderr" &
pids+=($!)
for port in "$four_port" "$one_port"; do
  for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && break; sleep 0.05; done
  curl -sf "http://127.0.0.1:$port/healthz" >/dev/null || { echo "balanced_bench.sh: nginx does not answer" >&2; cat "$work/nginx/stderr" "$work/nginx/error.log" >&2; exit 1; }
done

# Bot games' proofs, their clocks 290 s back (see proof_load.sh).
clock=$(($(date +%s) - 290))
proofs=()
for seed in 1 2 3 4; do
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$root/build/release/record_proof" "$seed" "$work/p$seed.proof" "$clock" >/dev/null
  proofs+=("$work/p$seed.proof")
done

redis_ticks() { awk '{print $14 + $15}' "/proc/$redis_pid/stat"; }
results="$work/results"
: > "$results"
count=$((300000 * seconds))
batch=0
measure() {  # SETUP KIND PORT
  local setup="$1" kind="$2" port="$3" before after line
  before="$(redis_ticks)"
  if [ "$kind" = proof ]; then
    line="$(taskset -c "$client_cpus" python3 "$here/post_proofs.py" --first-device $(((1 << 40) + batch * (1 << 32))) \
            "$key" "127.0.0.1:$port" "$seconds" $((servers * threads * 2)) "${proofs[@]}")"
    line="$(sed -E 's/.*per_second=([0-9.]+).*/{"rps": \1}/' <<<"$line")"
  else
    python3 "$here/presign.py" write "$key" "$work/req-$batch-" "$kind" "$count" 3 $((batch * 100000))
    line="$(taskset -c "$client_cpus" wrk -t3 -c"$connections" -d"${seconds}s" --latency \
            -s "$here/requests.lua" "http://127.0.0.1:$port" -- "$work/req-$batch-" | grep '^RESULT ')"
    line="${line#RESULT }"
  fi
  after="$(redis_ticks)"
  batch=$((batch + 1))
  local redis_share
  redis_share="$(python3 -c "print(round(($after - $before) / $(getconf CLK_TCK) / $seconds, 2))")"
  echo "$setup $kind $redis_share $line" | tee -a "$results"
}

for round in $(seq 1 "$rounds"); do
  for kind in getrank setrank proof; do
    measure one "$kind" "$one_port"
    measure four "$kind" "$four_port"
  done
done

echo
python3 - "$results" "$connections" "$threads" "$rounds" <<'PY'
import json, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    setup, kind, redis, data = line.split(" ", 3)
    r = json.loads(data)
    rows.setdefault((setup, kind), []).append((r["rps"], float(redis), r.get("p50_ms"), r.get("p99_ms")))
print(f"through nginx, {sys.argv[2]} connections, {sys.argv[3]} threads and proof workers per server, "
      f"{sys.argv[4]} rounds alternated; load average at the end {open('/proc/loadavg').read().split()[0]}")
print(f"{'request':8} {'1 server /s':>12} {'4 servers /s':>13} {'x':>6} {'Redis core, 1':>14} {'Redis core, 4':>14}")
for kind in ("getrank", "setrank", "proof"):
    one, four = rows.get(("one", kind), []), rows.get(("four", kind), [])
    if not one or not four:
        continue
    m1 = statistics.median(r[0] for r in one)
    m4 = statistics.median(r[0] for r in four)
    r1 = statistics.median(r[1] for r in one)
    r4 = statistics.median(r[1] for r in four)
    print(f"{kind:8} {m1:>12.0f} {m4:>13.0f} {m4 / m1 if m1 else 0:>6.2f} {r1:>14.2f} {r4:>14.2f}")
PY
