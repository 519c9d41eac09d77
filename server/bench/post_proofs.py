#!/usr/bin/env python3
"""Posts game proofs to pobbly-rankd as fast as its workers take them, for the benchmark.

    post_proofs.py [--first-device N] KEY HOST:PORT SECONDS THREADS PROOF_FILE...
        Each post is signed for a device of its own (so none is a replay) with the time stamp
        of now, the proof made that device's (a proof names the device that played it, and the
        server takes it from that device only); the devices count up from N (2^40 by default),
        so runs against one server given disjoint ranges post from different devices. Prints
        one line:
        RESULT posted=N verified=V unverified=U refused=R per_second=P"""
import hashlib
import hmac
import http.client
import json
import sys
import threading
import time
import zlib

# A proof's uncompressed form begins with "PBP", its format's version (2) and its device id
# (its length, 32, then 32 lowercase hex digits).
DEVICE_AT = slice(5, 37)


def for_device(proof, imei):
    raw = bytearray(zlib.decompress(proof))
    if raw[:5] != b"PBP\x02\x20":
        sys.exit("post_proofs.py: a proof of another format than version 2")
    raw[DEVICE_AT] = imei.encode()
    return zlib.compress(bytes(raw), 9)


def main():
    args = sys.argv[1:]
    first_device = 1 << 40
    if args[:1] == ["--first-device"]:
        first_device, args = int(args[1]), args[2:]
    key, address, seconds, threads = args[0].encode(), args[1], float(args[2]), int(args[3])
    proofs = [open(p, "rb").read() for p in args[4:]]
    host, port = address.rsplit(":", 1)
    counts = {"verified": 0, "unverified": 0, "refused": 0}
    lock = threading.Lock()
    next_device = [first_device]
    end = time.time() + seconds

    def worker(n):
        conn = http.client.HTTPConnection(host, int(port), timeout=60)
        i = n
        while time.time() < end:
            with lock:
                device = next_device[0]
                next_device[0] += 1
            imei = f"{device:032x}"
            body = for_device(proofs[i % len(proofs)], imei)
            i += 1
            t = int(time.time())
            sha = hashlib.sha256(body).hexdigest()
            sign = hmac.new(key, f"imei={imei}&t={t}&proof={sha}".encode(), hashlib.sha256).hexdigest()
            try:
                conn.request("POST", f"/api/proof?imei={imei}&t={t}&sign={sign}", body,
                             {"Content-Type": "application/octet-stream"})
                reply = conn.getresponse()
                text = reply.read().decode()
            except Exception:
                conn.close()
                conn = http.client.HTTPConnection(host, int(port), timeout=60)
                with lock:
                    counts["refused"] += 1
                continue
            status = "refused"
            if reply.status == 200:
                status = json.loads(text.split("~~~~~~", 1)[1]).get("status", "refused")
            with lock:
                counts[status if status in counts else "refused"] += 1

    started = time.time()
    pool = [threading.Thread(target=worker, args=(n,)) for n in range(threads)]
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    took = time.time() - started
    posted = sum(counts.values())
    print(f"RESULT posted={posted} verified={counts['verified']} unverified={counts['unverified']} "
          f"refused={counts['refused']} per_second={counts['verified'] / took:.1f}")


if __name__ == "__main__":
    main()
