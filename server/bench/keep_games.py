#!/usr/bin/env python3
"""Fills a board with verified entries whose games the server keeps, for the kept games' sizes.

    keep_games.py KEY HOST:PORT FIRST_DEVICE COUNT PROOF_FILE:SCORE...
        Devices FIRST_DEVICE .. FIRST_DEVICE+COUNT-1 each upload a score and post the proof of it
        (the proofs given in turn, each made that device's, as post_proofs.py does), on four
        connections. Prints one line:
        RESULT verified=V other=O proof_bytes=B (the bytes of the proofs posted and verified)"""
import hashlib
import hmac
import http.client
import json
import sys
import threading
import time

from post_proofs import for_device
from presign import upload


def main():
    key, address = sys.argv[1].encode(), sys.argv[2]
    first, count = int(sys.argv[3]), int(sys.argv[4])
    proofs = []
    for entry in sys.argv[5:]:
        path, score = entry.rsplit(":", 1)
        proofs.append((open(path, "rb").read(), int(score)))
    host, port = address.rsplit(":", 1)
    counts = {"verified": 0, "other": 0, "bytes": 0}
    lock = threading.Lock()

    def worker(n):
        conn = http.client.HTTPConnection(host, int(port), timeout=60)
        for device in range(first + n, first + count, 4):
            proof, score = proofs[device % len(proofs)]
            imei = f"{device:032x}"
            body = for_device(proof, imei)
            t = int(time.time())
            conn.request("GET", upload(key, device, score, "kept", t))
            reply = conn.getresponse()
            reply.read()
            sha = hashlib.sha256(body).hexdigest()
            sign = hmac.new(key, f"imei={imei}&t={t}&proof={sha}".encode(), hashlib.sha256).hexdigest()
            conn.request("POST", f"/api/proof?imei={imei}&t={t}&sign={sign}", body,
                         {"Content-Type": "application/octet-stream"})
            reply = conn.getresponse()
            text = reply.read().decode()
            verified = reply.status == 200 and json.loads(text.split("~~~~~~", 1)[1]).get("status") == "verified"
            with lock:
                counts["verified" if verified else "other"] += 1
                if verified:
                    counts["bytes"] += len(body)

    pool = [threading.Thread(target=worker, args=(n,)) for n in range(4)]
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    print(f"RESULT verified={counts['verified']} other={counts['other']} proof_bytes={counts['bytes']}")


if __name__ == "__main__":
    main()
