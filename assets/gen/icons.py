"""Vector icons, each drawn centred at (cx, cy) within about 60 s x 60 s pixels."""

import math

import numpy as np

from . import core as C
from . import palette as P


def _bb(cx, cy, s, r=36):
    return (cx - r * s, cy - r * s, cx + r * s, cy + r * s)


def bomb(cv, cx, cy, s, lit=True):
    bb = _bb(cx, cy, s)
    body = C.circle(cx - 2 * s, cy + 4 * s, 21 * s)
    cap = C.rotate(C.rrect(cx + 11 * s, cy - 15 * s, 13 * s, 10 * s, 2.5 * s), cx + 11 * s, cy - 15 * s, 40)
    cv.shadow(C.union(body, cap), bb, dx=1.5 * s, dy=2.5 * s, sigma=2 * s, opacity=0.4)
    cv.fill(C.offset(C.union(body, cap), 1.6 * s), P.INK, bb)
    cv.shaded(cap, "#8a8fa8", bb, bevel=3 * s, gloss=0.5, dark="#3a3d50")
    cv.shaded(body, C.radial("#6a6f8e", "#262a3d", cx - 10 * s, cy - 6 * s, 30 * s), bb, bevel=12 * s,
              gloss=0.7, shine=30, dark="#0f1018")
    cv.fill(C.ellipse(cx - 10 * s, cy - 5 * s, 6 * s, 4 * s), P.WHITE, bb, opacity=0.45)
    fuse = [(cx + 14 * s, cy - 19 * s), (cx + 18 * s, cy - 25 * s), (cx + 24 * s, cy - 26 * s)]
    cv.fill(C.polyline(fuse, 2.2 * s), "#c8a06a", bb)
    if lit:
        fx, fy = cx + 25 * s, cy - 27 * s
        cv.glow(C.circle(fx, fy, 3 * s), "#ffd84a", bb, sigma=3 * s, opacity=0.9)
        cv.fill(C.offset(C.polygon(C.star_points(fx, fy, 8 * s, 3.5 * s, 6)), 0.5 * s), "#ff8a1e", bb)
        cv.fill(C.polygon(C.star_points(fx, fy, 5 * s, 2.2 * s, 6)), "#fff3a0", bb)


def plane(cv, cx, cy, s):
    """A friendly jet seen from above, nose up."""
    bb = _bb(cx, cy, s)
    fus = C.union(C.ellipse(cx, cy, 6.5 * s, 25 * s), C.circle(cx, cy - 18 * s, 6 * s))
    wings = C.offset(C.polygon([(cx, cy - 8 * s), (cx + 26 * s, cy + 6 * s), (cx + 25 * s, cy + 11 * s),
                                (cx, cy + 5 * s), (cx - 25 * s, cy + 11 * s), (cx - 26 * s, cy + 6 * s)]), 1.5 * s)
    tail = C.offset(C.polygon([(cx, cy + 14 * s), (cx + 11 * s, cy + 24 * s), (cx + 10 * s, cy + 27 * s),
                               (cx, cy + 24 * s), (cx - 10 * s, cy + 27 * s), (cx - 11 * s, cy + 24 * s)]), 1.2 * s)
    shape = C.union(fus, wings, tail)
    cv.shadow(shape, bb, dx=3 * s, dy=5 * s, sigma=2.5 * s, opacity=0.4)
    cv.fill(C.offset(shape, 1.6 * s), P.INK, bb)
    cv.shaded(C.union(wings, tail), C.vertical("#ff8d7a", "#d8323c", cy - 10 * s, cy + 28 * s), bb,
              bevel=3.5 * s, gloss=0.4, dark="#7a1018")
    cv.shaded(fus, C.vertical("#ffffff", "#c9d4ea", cy - 25 * s, cy + 25 * s), bb, bevel=5 * s, gloss=0.6,
              dark="#7c87a3")
    cv.fill(C.ellipse(cx, cy - 13 * s, 3.2 * s, 6 * s), "#3b8fe0", bb)
    cv.fill(C.ellipse(cx - 1 * s, cy - 15 * s, 1.2 * s, 2.5 * s), P.WHITE, bb, opacity=0.8)
    for sx in (-1, 1):
        cv.fill(C.circle(cx + sx * 15 * s, cy + 6 * s, 2.4 * s), "#ffd43a", bb)


def snowflake(cv, cx, cy, s, colour="#ffffff", edge=P.ICE_DEEP, r=26):
    bb = _bb(cx, cy, s)
    arms = []
    for k in range(6):
        a = math.radians(90 + 60 * k)
        ex, ey = cx + r * s * math.cos(a), cy - r * s * math.sin(a)
        arms.append(C.segment(cx, cy, ex, ey, 3.0 * s))
        for t, ln in ((0.55, 9), (0.8, 6)):
            bx, by = cx + r * s * t * math.cos(a), cy - r * s * t * math.sin(a)
            for da in (-50, 50):
                b = a + math.radians(da)
                arms.append(C.segment(bx, by, bx + ln * s * math.cos(b), by - ln * s * math.sin(b), 2.2 * s))
    flake = C.union(C.polygon(C.regular_points(cx, cy, 8 * s, 6)), *arms)
    cv.shadow(flake, bb, dx=1.5 * s, dy=2.5 * s, sigma=2 * s, opacity=0.35)
    cv.fill(C.offset(flake, 1.8 * s), edge, bb)
    cv.shaded(flake, colour, bb, bevel=2.2 * s, gloss=0.6, dark="#9fdcf5")


def note(cv, cx, cy, s, colour="#ffffff"):
    bb = _bb(cx, cy, s)
    shape = C.union(C.rotate(C.ellipse(cx - 9 * s, cy + 14 * s, 8.5 * s, 6.5 * s), cx - 9 * s, cy + 14 * s, 25),
                    C.rotate(C.ellipse(cx + 13 * s, cy + 9 * s, 8.5 * s, 6.5 * s), cx + 13 * s, cy + 9 * s, 25),
                    C.box(cx - 3 * s, cy - 19 * s, cx + 0.5 * s, cy + 14 * s),
                    C.box(cx + 19 * s, cy - 24 * s, cx + 22.5 * s, cy + 9 * s),
                    C.polygon([(cx - 3 * s, cy - 19 * s), (cx + 22.5 * s, cy - 26 * s), (cx + 22.5 * s, cy - 17 * s),
                               (cx - 3 * s, cy - 10 * s)]))
    cv.fill(C.offset(shape, 2.2 * s), P.INK, bb, opacity=0.85)
    cv.shaded(shape, colour, bb, bevel=2.5 * s, gloss=0.5, dark="#c7cde0")


def speaker(cv, cx, cy, s, colour="#ffffff", waves=True):
    bb = _bb(cx, cy, s)
    body = C.offset(C.polygon([(cx - 20 * s, cy - 7 * s), (cx - 10 * s, cy - 7 * s), (cx + 2 * s, cy - 18 * s),
                               (cx + 2 * s, cy + 18 * s), (cx - 10 * s, cy + 7 * s), (cx - 20 * s, cy + 7 * s)]), 2 * s)
    parts = [body]
    if waves:
        for r in (10, 18):
            pts = [(cx + 4 * s + r * s * math.cos(math.radians(a)), cy + r * s * math.sin(math.radians(a)))
                   for a in np.linspace(-50, 50, 14)]
            parts.append(C.polyline(pts, 2.4 * s))
    shape = C.union(*parts)
    cv.fill(C.offset(shape, 2.2 * s), P.INK, bb, opacity=0.85)
    cv.shaded(shape, colour, bb, bevel=2.5 * s, gloss=0.5, dark="#c7cde0")


def gear(cv, cx, cy, s, colour="#ffffff"):
    bb = _bb(cx, cy, s)
    teeth = [C.rotate(C.rrect(cx, cy - 21 * s, 10 * s, 10 * s, 2.5 * s), cx, cy, 45 * k) for k in range(8)]
    shape = C.subtract(C.union(C.circle(cx, cy, 18 * s), *teeth), C.circle(cx, cy, 7 * s))
    cv.fill(C.offset(shape, 2.2 * s), P.INK, bb, opacity=0.85)
    cv.shaded(shape, colour, bb, bevel=3 * s, gloss=0.5, dark="#c7cde0")


def trophy(cv, cx, cy, s):
    bb = _bb(cx, cy, s)
    cup = C.union(C.intersect(C.circle(cx, cy - 10 * s, 17 * s), C.box(cx - 20 * s, cy - 12 * s, cx + 20 * s, cy + 10 * s)),
                  C.box(cx - 17 * s, cy - 22 * s, cx + 17 * s, cy - 10 * s, 2 * s))
    handles = C.union(C.ring(C.circle(cx - 17 * s, cy - 10 * s, 7 * s), 3.5 * s),
                      C.ring(C.circle(cx + 17 * s, cy - 10 * s, 7 * s), 3.5 * s))
    stem = C.union(C.box(cx - 3.5 * s, cy + 5 * s, cx + 3.5 * s, cy + 14 * s),
                   C.box(cx - 12 * s, cy + 13 * s, cx + 12 * s, cy + 21 * s, 3 * s))
    shape = C.union(cup, handles, stem)
    cv.shadow(shape, bb, dx=1.5 * s, dy=2.5 * s, sigma=2 * s, opacity=0.35)
    cv.fill(C.offset(shape, 1.8 * s), P.INK, bb)
    cv.shaded(shape, C.vertical(P.GOLD_LIGHT, P.GOLD, cy - 22 * s, cy + 21 * s), bb, bevel=4 * s, gloss=0.7,
              dark=P.GOLD_DARK)
    cv.fill(C.polygon(C.star_points(cx, cy - 10 * s, 7 * s, 3 * s)), "#ffffff", bb, opacity=0.85)


def coin(cv, cx, cy, s, r=22):
    bb = _bb(cx, cy, s, r + 10)
    disc = C.circle(cx, cy, r * s)
    cv.shadow(disc, bb, dx=1.5 * s, dy=2.5 * s, sigma=2 * s, opacity=0.4)
    cv.fill(C.offset(disc, 1.6 * s), "#6b3a00", bb)
    cv.shaded(disc, C.radial(P.GOLD_LIGHT, P.GOLD, cx - 6 * s, cy - 7 * s, r * 1.4 * s), bb, bevel=4 * s,
              gloss=0.7, dark=P.GOLD_DARK)
    cv.fill(C.ring(C.circle(cx, cy, r * 0.72 * s), 1.6 * s), P.GOLD_DARK, bb, opacity=0.8)
    cv.fill(C.offset(C.polygon(C.star_points(cx, cy + 0.5 * s, r * 0.45 * s, r * 0.2 * s)), 0.6 * s),
            "#e09a00", bb)
    cv.fill(C.offset(C.polygon(C.star_points(cx - 0.6 * s, cy - 0.2 * s, r * 0.42 * s, r * 0.18 * s)), 0.4 * s),
            "#fff6c8", bb, opacity=0.9)


def chest(cv, cx, cy, s, open_lid=False):
    bb = _bb(cx, cy, s, 40)
    base = C.box(cx - 24 * s, cy - 2 * s, cx + 24 * s, cy + 20 * s, 4 * s)
    lid = C.intersect(C.ellipse(cx, cy - 2 * s, 24 * s, 17 * s), C.box(cx - 25 * s, cy - 20 * s, cx + 25 * s, cy - 2 * s))
    shape = C.union(base, lid)
    cv.shadow(shape, bb, dx=2 * s, dy=3 * s, sigma=2 * s, opacity=0.4)
    cv.fill(C.offset(shape, 1.8 * s), P.INK, bb)
    cv.shaded(base, C.vertical(P.WOOD_LIGHT, P.WOOD, cy, cy + 20 * s), bb, bevel=3 * s, gloss=0.3, dark=P.WOOD_DARK)
    cv.shaded(lid, C.vertical("#f6c98a", P.WOOD, cy - 19 * s, cy), bb, bevel=4 * s, gloss=0.4, dark=P.WOOD_DARK)
    for x in (-15, 15):
        band = C.box(cx + (x - 3.5) * s, cy - 19 * s, cx + (x + 3.5) * s, cy + 20 * s, 1 * s)
        cv.shaded(C.intersect(band, shape), C.vertical(P.GOLD_LIGHT, P.GOLD, cy - 20 * s, cy + 20 * s), bb,
                  bevel=2 * s, gloss=0.6, dark=P.GOLD_DARK)
    cv.fill(C.box(cx - 25 * s, cy - 3.5 * s, cx + 25 * s, cy - 0.5 * s), P.WOOD_DARK, bb)
    lock = C.box(cx - 5 * s, cy - 6 * s, cx + 5 * s, cy + 6 * s, 2 * s)
    cv.fill(C.offset(lock, 1.2 * s), P.INK, bb)
    cv.shaded(lock, P.GOLD, bb, bevel=2 * s, gloss=0.7, dark=P.GOLD_DARK)
    cv.fill(C.circle(cx, cy + 0.5 * s, 1.6 * s), P.INK, bb)
    for (x, y, r) in ((-20, -24, 3.5), (22, -21, 2.5), (6, -27, 2.0)):
        cv.fill(C.polygon(C.star_points(cx + x * s, cy + y * s, r * 2 * s, r * 0.7 * s, 4, rot=0)), "#fff7c2", bb)


def cart(cv, cx, cy, s):
    """A little market stall with a striped awning."""
    bb = _bb(cx, cy, s, 40)
    awn = C.box(cx - 26 * s, cy - 22 * s, cx + 26 * s, cy - 8 * s, 3 * s)
    scallops = C.union(*[C.circle(cx + (-19.5 + 13 * k) * s, cy - 8 * s, 6.5 * s) for k in range(4)])
    awning = C.union(awn, scallops)
    stall = C.box(cx - 21 * s, cy - 8 * s, cx + 21 * s, cy + 20 * s, 3 * s)
    shape = C.union(awning, stall)
    cv.shadow(shape, bb, dx=2 * s, dy=3 * s, sigma=2 * s, opacity=0.4)
    cv.fill(C.offset(shape, 1.8 * s), P.INK, bb)
    cv.shaded(stall, C.vertical("#fff4dc", "#f1d2a0", cy - 8 * s, cy + 20 * s), bb, bevel=3 * s, gloss=0.3,
              dark="#b58a55")
    cv.fill(C.box(cx - 14 * s, cy + 1 * s, cx + 14 * s, cy + 20 * s, 2 * s), "#a4673a", bb)
    for k in range(3):
        cv.fill(C.circle(cx + (-8 + 8 * k) * s, cy + 1 * s, 3.8 * s), ["#3fae4e", "#ff85c0", "#ffd43a"][k], bb)
    for k in range(4):
        stripe = C.intersect(awning, C.box(cx + (-26 + 13 * k) * s, cy - 30 * s, cx + (-19.5 + 13 * k) * s, cy))
        other = C.intersect(awning, C.box(cx + (-19.5 + 13 * k) * s, cy - 30 * s, cx + (-13 + 13 * k) * s, cy))
        cv.shaded(stripe, "#ff5a5f", bb, bevel=3 * s, gloss=0.3, dark="#a8202a")
        cv.shaded(other, "#ffffff", bb, bevel=3 * s, gloss=0.3, dark="#d0c8c8")


def arrow_left(cv, cx, cy, s, colour="#ffffff"):
    bb = _bb(cx, cy, s)
    shape = C.offset(C.polygon([(cx - 20 * s, cy), (cx - 2 * s, cy - 16 * s), (cx - 2 * s, cy - 7 * s),
                                (cx + 19 * s, cy - 7 * s), (cx + 19 * s, cy + 7 * s), (cx - 2 * s, cy + 7 * s),
                                (cx - 2 * s, cy + 16 * s)]), 2.5 * s)
    cv.fill(C.offset(shape, 2 * s), P.INK, bb, opacity=0.85)
    cv.shaded(shape, colour, bb, bevel=3 * s, gloss=0.5, dark="#c7cde0")


def check(cv, cx, cy, s, colour="#5fd35a"):
    bb = _bb(cx, cy, s)
    shape = C.polyline([(cx - 17 * s, cy + 1 * s), (cx - 5 * s, cy + 13 * s), (cx + 19 * s, cy - 15 * s)], 5 * s)
    cv.shadow(shape, bb, dx=1.5 * s, dy=2.5 * s, sigma=1.5 * s, opacity=0.4)
    cv.fill(C.offset(shape, 2.2 * s), "#14501a", bb)
    cv.shaded(shape, C.vertical("#a8f08a", colour, cy - 15 * s, cy + 15 * s), bb, bevel=3.5 * s, gloss=0.6,
              dark="#2a7a2a")


def chat(cv, cx, cy, s):
    """Two speech bubbles: share with a friend."""
    bb = _bb(cx, cy, s)
    b1 = C.union(C.ellipse(cx - 5 * s, cy - 4 * s, 16 * s, 13 * s),
                 C.offset(C.polygon([(cx - 14 * s, cy + 4 * s), (cx - 18 * s, cy + 14 * s), (cx - 6 * s, cy + 8 * s)]), 1 * s))
    b2 = C.union(C.ellipse(cx + 9 * s, cy + 6 * s, 13 * s, 10.5 * s),
                 C.offset(C.polygon([(cx + 15 * s, cy + 12 * s), (cx + 20 * s, cy + 19 * s), (cx + 10 * s, cy + 15 * s)]), 1 * s))
    for b, c in ((b1, "#ffffff"), (b2, "#e9f7e6")):
        cv.fill(C.offset(b, 1.8 * s), "#1d5424", bb)
        cv.shaded(b, c, bb, bevel=3 * s, gloss=0.4, dark="#a9c9a4")
    for k in (-1, 0, 1):
        cv.fill(C.circle(cx - 5 * s + k * 6 * s, cy - 4 * s, 1.8 * s), "#2f9e44", bb)


def aperture(cv, cx, cy, s):
    """A lens-like ring of petals: share to the moments feed."""
    bb = _bb(cx, cy, s)
    cols = ["#ff5a5f", "#ffb347", "#ffd43a", "#7fdc6a", "#5fb8ff", "#a78bff"]
    for k in range(6):
        a = math.radians(60 * k)
        px, py = cx + 9 * s * math.cos(a), cy + 9 * s * math.sin(a)
        petal = C.rotate(C.ellipse(px, py, 11 * s, 6 * s), px, py, -60 * k - 60)
        cv.fill(C.offset(petal, 1.4 * s), P.INK, bb, opacity=0.6)
        cv.shaded(petal, cols[k], bb, bevel=2.5 * s, gloss=0.4)
    cv.fill(C.circle(cx, cy, 5.5 * s), "#ffffff", bb)


def replay(cv, cx, cy, s, colour="#ffffff"):
    bb = _bb(cx, cy, s)
    pts = [(cx + 15 * s * math.cos(math.radians(a)), cy + 15 * s * math.sin(math.radians(a)))
           for a in np.linspace(-60, 230, 24)]
    arc = C.polyline(pts, 3.5 * s)
    hx, hy = pts[0]
    head = C.offset(C.polygon([(hx - 9 * s, hy - 3 * s), (hx + 6 * s, hy - 9 * s), (hx + 4 * s, hy + 7 * s)]), 1 * s)
    shape = C.union(arc, head)
    cv.fill(C.offset(shape, 2 * s), P.INK, bb, opacity=0.85)
    cv.shaded(shape, colour, bb, bevel=2.5 * s, gloss=0.5, dark="#c7cde0")


def home(cv, cx, cy, s, colour="#ffffff"):
    bb = _bb(cx, cy, s)
    roof = C.offset(C.polygon([(cx, cy - 19 * s), (cx + 20 * s, cy - 1 * s), (cx - 20 * s, cy - 1 * s)]), 2 * s)
    house = C.subtract(C.union(roof, C.box(cx - 13 * s, cy - 4 * s, cx + 13 * s, cy + 17 * s, 2 * s)),
                       C.box(cx - 4.5 * s, cy + 5 * s, cx + 4.5 * s, cy + 18 * s, 1.5 * s))
    cv.fill(C.offset(house, 2 * s), P.INK, bb, opacity=0.85)
    cv.shaded(house, colour, bb, bevel=2.5 * s, gloss=0.5, dark="#c7cde0")


def hand(cv, cx, cy, s, glove="#ffffff"):
    """A cartoon glove pointing up, fingertip at about (cx - 6 s, cy - 32 s)."""
    bb = _bb(cx, cy, s, 46)
    finger = C.rrect(cx - 6 * s, cy - 14 * s, 14 * s, 36 * s, 7 * s)
    palm = C.rrect(cx + 3 * s, cy + 9 * s, 34 * s, 30 * s, 12 * s)
    folded = [C.circle(cx + (3 + 7.5 * k) * s, cy + (-3 + 1.5 * k) * s, 6.8 * s) for k in range(3)]
    thumb = C.segment(cx - 12 * s, cy + 12 * s, cx - 19 * s, cy + 1 * s, 5.5 * s)
    shape = C.smooth_union(C.smooth_union(C.union(finger, *folded), palm, 3 * s), thumb, 3 * s)
    cuff = C.rrect(cx + 3 * s, cy + 27 * s, 32 * s, 10 * s, 4 * s)
    cv.shadow(C.union(shape, cuff), bb, dx=2.5 * s, dy=3.5 * s, sigma=2.5 * s, opacity=0.4)
    cv.fill(C.offset(C.union(shape, cuff), 2.2 * s), P.INK, bb)
    cv.shaded(shape, C.vertical("#ffffff", "#e6e9f5", cy - 32 * s, cy + 24 * s), bb, bevel=6 * s, gloss=0.35,
              dark="#a9afc8")
    # creases between the folded fingers and along the index finger
    for k in range(2):
        x = cx + (6.8 + 7.5 * k) * s
        cv.fill(C.segment(x, cy - 5 * s + k * 1.5 * s, x, cy + 1 * s + k * 1.5 * s, 0.75 * s), "#9aa0b8", bb)
    cv.fill(C.segment(cx + 1 * s, cy - 4 * s, cx + 1 * s, cy + 4 * s, 0.7 * s), "#9aa0b8", bb, opacity=0.8)
    cv.shaded(cuff, C.vertical("#ffb34d", "#f0701e", cy + 22 * s, cy + 32 * s), bb, bevel=3 * s, gloss=0.4,
              dark="#a9531c")
    cv.fill(C.ellipse(cx - 9 * s, cy - 23 * s, 2.2 * s, 5 * s), P.WHITE, bb, opacity=0.8)


def lock(cv, cx, cy, s):
    bb = _bb(cx, cy, s)
    shackle = C.intersect(C.ring(C.circle(cx, cy - 6 * s, 10 * s), 4.5 * s), C.box(cx - 20 * s, cy - 20 * s, cx + 20 * s, cy - 2 * s))
    legs = C.union(C.box(cx - 12.2 * s, cy - 6 * s, cx - 7.8 * s, cy + 2 * s), C.box(cx + 7.8 * s, cy - 6 * s, cx + 12.2 * s, cy + 2 * s))
    body = C.box(cx - 15 * s, cy - 1 * s, cx + 15 * s, cy + 20 * s, 4 * s)
    shape = C.union(shackle, legs, body)
    cv.fill(C.offset(shape, 1.8 * s), P.INK, bb)
    cv.shaded(C.union(shackle, legs), "#c9cdd8", bb, bevel=2 * s, gloss=0.6, dark="#6d7286")
    cv.shaded(body, C.vertical(P.GOLD_LIGHT, P.GOLD, cy, cy + 20 * s), bb, bevel=3 * s, gloss=0.6, dark=P.GOLD_DARK)
    cv.fill(C.union(C.circle(cx, cy + 7 * s, 3 * s), C.box(cx - 1.3 * s, cy + 7 * s, cx + 1.3 * s, cy + 14 * s)), P.INK, bb)


def avatar(cv, cx, cy, s):
    """The player's picture: a round friendly face on a sky-blue disc."""
    bb = _bb(cx, cy, s, 40)
    disc = C.circle(cx, cy, 30 * s)
    cv.shadow(disc, bb, dx=1.5 * s, dy=2.5 * s, sigma=2 * s, opacity=0.4)
    cv.fill(C.offset(disc, 2.5 * s), P.WHITE, bb)
    cv.fill(disc, C.vertical("#9fd8ff", "#4f8fe0", cy - 30 * s, cy + 30 * s), bb)
    body = C.intersect(C.ellipse(cx, cy + 30 * s, 21 * s, 17 * s), disc)
    cv.shaded(body, "#ffb347", bb, bevel=4 * s, gloss=0.3, dark="#c8641e")
    head = C.circle(cx, cy - 2 * s, 14 * s)
    cv.fill(C.offset(head, 1.4 * s), P.INK, bb)
    cv.shaded(head, "#ffe0c0", bb, bevel=5 * s, gloss=0.3, dark="#d89a70")
    hair = C.intersect(C.circle(cx, cy - 2 * s, 14.6 * s), C.union(C.box(cx - 16 * s, cy - 18 * s, cx + 16 * s, cy - 8 * s),
                                                                  C.circle(cx + 9 * s, cy - 8 * s, 6 * s)))
    cv.shaded(hair, "#5a3318", bb, bevel=3 * s, gloss=0.4, dark="#2a1408")
    for ex in (-5, 5):
        cv.fill(C.ellipse(cx + ex * s, cy - 1 * s, 1.8 * s, 2.3 * s), P.INK, bb)
    cv.fill(C.polyline([(cx - 4 * s, cy + 5 * s), (cx, cy + 7.5 * s), (cx + 4 * s, cy + 5 * s)], 1.1 * s), P.INK, bb)
    cv.fill(C.ellipse(cx - 9 * s, cy + 4 * s, 2.8 * s, 1.8 * s), "#ff8a8a", bb, opacity=0.6)
    cv.fill(C.ellipse(cx + 9 * s, cy + 4 * s, 2.8 * s, 1.8 * s), "#ff8a8a", bb, opacity=0.6)
