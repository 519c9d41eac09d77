#!/usr/bin/env python3
"""Pre-signed, unique game requests for the benchmark.

    presign.py write KEY PREFIX getrank|setrank COUNT THREADS [FIRST_DEVICE]
        PREFIX<n>.txt gets the request targets of wrk thread n. No two requests share
        (imei, t, sign), so none is refused as a replay; every t lies within 100 s of now.
        The rank queries come from the devices(COUNT) devices from FIRST_DEVICE (0 by default),
        the uploads from COUNT devices from 0x10000000 + FIRST_DEVICE: batches whose device
        ranges do not overlap never repeat each other's requests, however close in time they
        are written.
    presign.py uploads KEY PREFIX COUNT THREADS TAG FIRST STEP N
        PREFIX<n>.txt gets COUNT uploads from the N devices FIRST, FIRST + STEP, ... (devices with a
        record already, so the board keeps its size), each with a score and a name of its own;
        batches with different TAGs (0 to 999) never repeat each other's requests.
    presign.py devices COUNT
        prints devices(COUNT): how many devices a batch of COUNT rank queries comes from.
    presign.py fill KEY HOST:PORT COUNT [FIRST [STEP]]
        uploads COUNT players (devices FIRST, FIRST + STEP, ...; 0, 1, ... by default), so the
        board and myrank have work to do."""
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


def devices_for(count):
    return math.ceil(count / SPREAD)


def write(key, prefix, kind, count, threads, first):
    now = int(time.time())
    files = [open(f"{prefix}{n}.txt", "w") for n in range(threads)]
    devices = devices_for(count)
    for i in range(count):
        if kind == "getrank":
            target = query(key, first + i % devices, now - 100 + i // devices)
        else:
            target = upload(key, 0x10000000 + first + i, i % 100000, f"b{i}", now)
        files[i % threads].write(target + "\n")
    for f in files:
        f.close()


def base36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    out = ""
    while True:
        n, d = divmod(n, 36)
        out = digits[d] + out
        if n == 0:
            return out


def uploads(key, prefix, count, threads, tag, first, step, devices):
    now = int(time.time())
    files = [open(f"{prefix}{n}.txt", "w") for n in range(threads)]
    for i in range(count):
        device = first + (i % devices) * step
        files[i % threads].write(upload(key, device, (i * 7919 + tag) % 1000000, f"u{tag}x{base36(i)}", now) + "\n")
    for f in files:
        f.close()


def fill(key, address, count, first, step):
    host, port = address.rsplit(":", 1)
    conn = http.client.HTTPConnection(host, int(port))
    now = int(time.time())
    for device in range(first, first + count * step, step):
        conn.request("GET", upload(key, device, (device * 7919) % 50000, f"player{device % 10000}", now))
        reply = conn.getresponse()
        body = reply.read()
        if reply.status != 200:
            sys.exit(f"fill: {reply.status} {body!r}")


if __name__ == "__main__":
    mode, key = sys.argv[1], sys.argv[2].encode()
    if mode == "uploads":
        uploads(key, sys.argv[3], *(int(a) for a in sys.argv[4:10]))
    elif mode == "devices":
        print(devices_for(int(sys.argv[2])))
    elif mode == "write":
        write(key, sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]),
              int(sys.argv[7]) if len(sys.argv) > 7 else 0)
    else:
        fill(key, sys.argv[3], int(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 0,
             int(sys.argv[6]) if len(sys.argv) > 6 else 1)
