#!/usr/bin/env python3
"""Pre-signed, unique game requests for the benchmark.

    presign.py write KEY PREFIX getrank|setrank COUNT THREADS
        PREFIX<n>.txt gets the request targets of wrk thread n. No two requests share
        (imei, t, sign), so none is refused as a replay; every t lies within 100 s of now.
    presign.py fill KEY HOST:PORT COUNT
        uploads COUNT players (devices 0 .. COUNT-1), so the board and myrank have work to do."""
import hashlib
import hmac
import http.client
import math
import sys
import time

SPREAD = 200  # time stamps now-100 .. now+99


def sign(key, message):
    return hmac.new(key, message.encode(), hashlib.sha256).hexdigest()


def query(key, device, t):
    imei = f"{device:032x}"
    return f"/tools/tkxq/getrank.php?imei={imei}&t={t}&sign={sign(key, f'imei={imei}&t={t}')}"


def upload(key, device, score, name, t):
    imei = f"{device:032x}"
    s = sign(key, f"imei={imei}&score={score}&name={name}&t={t}")
    return f"/tools/tkxq/setrank.php?imei={imei}&score={score}&name={name}&t={t}&sign={s}"


def write(key, prefix, kind, count, threads):
    now = int(time.time())
    files = [open(f"{prefix}{n}.txt", "w") for n in range(threads)]
    devices = math.ceil(count / SPREAD)
    for i in range(count):
        if kind == "getrank":
            target = query(key, i % devices, now - 100 + i // devices)
        else:
            target = upload(key, 0x10000000 + i, i % 100000, f"b{i}", now)
        files[i % threads].write(target + "\n")
    for f in files:
        f.close()


def fill(key, address, count):
    host, port = address.rsplit(":", 1)
    conn = http.client.HTTPConnection(host, int(port))
    now = int(time.time())
    for device in range(count):
        conn.request("GET", upload(key, device, (device * 7919) % 50000, f"player{device}", now))
        reply = conn.getresponse()
        body = reply.read()
        if reply.status != 200:
            sys.exit(f"fill: {reply.status} {body!r}")


if __name__ == "__main__":
    mode, key = sys.argv[1], sys.argv[2].encode()
    if mode == "write":
        write(key, sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))
    else:
        fill(key, sys.argv[3], int(sys.argv[4]))
