#!/usr/bin/env python3
"""A big board written straight into a store's format, and signed requests for its players.

    fill_board.py sqlite FILE COUNT
        COUNT records into the table scores of FILE (a board file the server made, so its tables
        are the server's), a tenth of them with their score proven (table proven).
    fill_board.py redis PORT COUNT
        the same board as Redis keys (pobbly:board, pobbly:member, pobbly:name, pobbly:reached,
        pobbly:proven, pobbly:verified and the name index), written through redis-cli --pipe.
    fill_board.py requests KEY PREFIX getrank|setrank COUNT THREADS CHUNK BOARD
        PREFIX<n>.txt gets wrk thread n's share of COUNT requests from the board's players (so
        every rank query has a place), chunk CHUNK of a run: no two requests of a run share
        (imei, t, sign) while CHUNK * COUNT stays under BOARD * 200.
The players are the same in both stores: player i has the id device(i), the name name(i) and
the score score(i), reached in the order of i."""
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import presign  # noqa: E402

NAMES = ["player", "Kim", "alex", "MARIA", "jo", "wei", "sam", "Lukas", "nora", "tiles"]


def device(i):
    # Spread over the id space, as real devices' ids are.
    return f"{(i * 0x9E3779B97F4A7C15F39CC0605CEDC835) % (1 << 128):032x}"


def name(i):
    return f"{NAMES[i % len(NAMES)]}{i % 10000}"[:10]


def score(i):
    return (i * 7919) % 1000003


def proven(i):
    return i % 10 == 0


def fill_sqlite(path, count):
    db = sqlite3.connect(path)
    db.execute("BEGIN")
    db.executemany("INSERT OR REPLACE INTO scores (imei, name, score, reached) VALUES (?, ?, ?, ?)",
                   ((device(i), name(i), score(i), i + 1) for i in range(count)))
    db.executemany("INSERT OR REPLACE INTO proven (imei, score) VALUES (?, ?)",
                   ((device(i), score(i)) for i in range(count) if proven(i)))
    db.commit()
    db.close()


def resp(*parts):
    out = [b"*%d\r\n" % len(parts)]
    for p in parts:
        p = p if isinstance(p, bytes) else str(p).encode()
        out.append(b"$%d\r\n%s\r\n" % (len(p), p))
    return b"".join(out)


def fill_redis(port, count):
    # The members as the server's scripts make them (src/redis_store.cpp): "<tie>:<imei>" with
    # tie = 999999999999999 - reached, and the name index's "<lower name>\0<order>:<imei>".
    pipe = subprocess.Popen(["redis-cli", "-p", str(port), "--pipe"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL)
    step = 1000
    for first in range(0, count, step):
        board, members, names, proofs, verified, index, vindex, indexed = [], [], [], [], [], [], [], []
        for i in range(first, min(count, first + step)):
            imei, s, reached = device(i), score(i), i + 1
            member = f"{999999999999999 - reached:015d}:{imei}"
            entry = (name(i).lower().encode() + b"\0" +
                     f"{9007199254740991 - s:016d}{reached:015d}:{imei}".encode())
            board += [s, member]
            members += [imei, member]
            names += [imei, name(i)]
            index += [0, entry]
            indexed += [imei, entry]
            if proven(i):
                proofs += [imei, s]
                verified += [s, member]
                vindex += [0, entry]
        chunk = [resp("ZADD", "pobbly:board", *board), resp("HSET", "pobbly:member", *members),
                 resp("HSET", "pobbly:name", *names), resp("ZADD", "pobbly:names", *index),
                 resp("HSET", "pobbly:indexed", *indexed)]
        if proofs:
            chunk += [resp("HSET", "pobbly:proven", *proofs), resp("ZADD", "pobbly:verified", *verified),
                      resp("ZADD", "pobbly:vnames", *vindex)]
        pipe.stdin.write(b"".join(chunk))
    pipe.stdin.write(resp("SET", "pobbly:reached", count) + resp("SET", "pobbly:names:built", 1))
    pipe.stdin.close()
    if pipe.wait() != 0:
        sys.exit("fill_board.py: redis-cli --pipe failed")


def requests(key, prefix, kind, count, threads, chunk, board):
    now = int(time.time())
    files = [open(f"{prefix}{n}.txt", "w") for n in range(threads)]
    for i in range(count):
        n = chunk * count + i
        player = n % board
        if kind == "getrank":
            imei = device(player)
            t = now - 100 + (n // board) % 200
            target = f"/tools/tkxq/getrank.php?imei={imei}&t={t}&sign={presign.sign(key, f'imei={imei}&t={t}')}"
        else:
            imei, s, nm = device(player), score(player) + 1 + i % 1000, f"w{chunk}x{presign.base36(i)}"
            sign = presign.sign(key, f"imei={imei}&score={s}&name={nm}&t={now}")
            target = f"/tools/tkxq/setrank.php?imei={imei}&score={s}&name={nm}&t={now}&sign={sign}"
        files[i % threads].write(target + "\n")
    for f in files:
        f.close()


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "sqlite":
        fill_sqlite(sys.argv[2], int(sys.argv[3]))
    elif mode == "redis":
        fill_redis(int(sys.argv[2]), int(sys.argv[3]))
    else:
        requests(sys.argv[2].encode(), sys.argv[3], sys.argv[4], *(int(a) for a in sys.argv[5:9]))
