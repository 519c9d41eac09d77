"""Full-screen pictures and the large pieces of the game screen.

Screen positions in the comments are design points with the origin at the
bottom-left (as the game places nodes); `to_img` turns them into pixels.
"""

import math

import numpy as np
from PIL import Image

from . import core as C
from . import icons as I
from . import palette as P
from . import tiles as T
from . import widgets as W
from .registry import asset, to_img

SW, SH = 480, 854

# Board geometry on screen while playing.
COL_X = [55 + 53 * c for c in range(8)]
ROW_Y = [257 + 53 * r for r in range(9)]
WAIT_Y = 196


def sky(cv, seed, top=P.SKY_TOP, mid=P.SKY_MID, low=P.SKY_LOW, bubbles=26, stars=40):
    """Dusk sky with soft bokeh bubbles and a few twinkles."""
    h, w = cv.h, cv.w
    cv.fill(C.box(-1, -1, w + 1, h + 1), C.stops([top, mid, low], [0.0, 0.55, 1.0], 0, 0, 0, h))
    rng = np.random.default_rng(seed)
    for _ in range(bubbles):
        x, y = rng.random() * w, rng.random() * h
        r = 8 + rng.random() ** 2 * 46
        a = 0.05 + rng.random() * 0.1
        cv.fill(C.circle(x, y, r), P.BUBBLE, (x - r - 2, y - r - 2, x + r + 2, y + r + 2), opacity=a)
        cv.fill(C.ring(C.circle(x, y, r - 1.5), 1.5), P.WHITE, (x - r - 2, y - r - 2, x + r + 2, y + r + 2),
                opacity=a * 1.3)
        cv.fill(C.ellipse(x - r * 0.35, y - r * 0.4, r * 0.3, r * 0.18), P.WHITE,
                (x - r, y - r, x + r, y + r), opacity=a * 2)
    for _ in range(stars):
        x, y = rng.random() * w, rng.random() * h * 0.6
        r = 0.8 + rng.random() * 1.8
        cv.fill(C.circle(x, y, r), P.WHITE, (x - 4, y - 4, x + 4, y + 4), opacity=0.3 + rng.random() * 0.5)
    for _ in range(6):
        x, y = rng.random() * w, rng.random() * h * 0.5
        r = 5 + rng.random() * 4
        cv.fill(C.polygon(C.star_points(x, y, r, r * 0.28, 4, rot=0)), P.WHITE, (x - r, y - r, x + r, y + r),
                opacity=0.7)


def hills(cv, y_base, seed, colours=("#4fbf6a", "#2f8f52", "#23704a")):
    """Rolling hills along the bottom of a picture (y_base in pixels from the top)."""
    rng = np.random.default_rng(seed)
    w, h = cv.w, cv.h
    for k, col in enumerate(colours):
        amp = 16 + 8 * k
        ph = rng.random() * 6.28
        yb = y_base + 26 * k
        fk = 0.9 + 0.5 * k

        def hill(X, Y, yb=yb, amp=amp, ph=ph, fk=fk):
            top = yb - amp * (0.5 + 0.5 * np.sin(X / w * 6.28 * fk + ph)) - 8 * np.sin(X / w * 17 + ph * 2)
            return top - Y
        cv.shaded(hill, C.vertical(W.lighter(col, 0.25), col, yb - amp, h), (0, yb - amp - 20, w, h),
                  bevel=10, gloss=0.15, dark=W.darker(col, 0.3))


def title_word(cv, cx, cy, size, text="Pobbly"):
    """The game's name: each letter in a tile colour, all sharing one ink and one white outline."""
    letters = list(text)
    fs = size
    widths = [cv.text_size(ch, fs)[0] + fs * 0.06 for ch in letters]
    x = cx - sum(widths) / 2
    spots = []
    for i, ch in enumerate(letters):
        spots.append((ch, x + widths[i] / 2, cy + (-5 if i % 2 else 4) * size / 90))
        x += widths[i]
    cols = [P.TILE[k] for k in (3, 4, 0, 2, 1, 3)]
    for ch, lx, ly in spots:
        cv.text(ch, lx, ly, fs, fill=P.WHITE, outline=P.WHITE, stroke=fs * 0.13, shadow=0.5, shadow_dx=3,
                shadow_dy=6, shadow_sigma=3, bold=fs * 0.05)
    for ch, lx, ly in spots:
        cv.text(ch, lx, ly, fs, fill=P.INK, outline=P.INK, stroke=fs * 0.07, shadow=0, bold=fs * 0.05)
    for i, (ch, lx, ly) in enumerate(spots):
        t = cols[i % len(cols)]
        cv.text(ch, lx, ly, fs, fill=C.vertical(t["light"], t["base"], ly - fs * 0.4, ly + fs * 0.4), shadow=0,
                bold=fs * 0.05, gloss=0.45)


@asset("UI/480.png")
def menu_background():
    cv = C.Canvas(SW, SH, 2)
    sky(cv, 11)
    hills(cv, 720, 5)
    # the name of the game, and its Chinese name on a ribbon
    title_word(cv, 240, 854 - 640, 88)
    W.ribbon(cv, 240, 854 - 572, 190, 44, "波比消消", "purple", size=28)
    # five tile friends watching from above the buttons
    for i, code in enumerate((0, 1, 2, 3, 4)):
        x = 80 + 80 * i
        y = 854 - 468 + (8 if i % 2 else -4)
        tile = T.tile_icon(code, 76, ss=2)
        cv.paste(tile, x - 38, y - 38)
    # the ground under the play button
    return cv.image().convert("RGB")


@asset("UI/Logo.png")
def splash():
    cv = C.Canvas(SW, SH, 2)
    sky(cv, 3, top="#1b1846", mid="#33307c", low="#4d64b8", bubbles=18)
    cy = 854 - 427
    # a halo of the five friends around the name
    cv.glow(C.circle(240, cy - 10, 120), "#8fa8ff", (0, 0, SW, SH), sigma=40, opacity=0.35)
    for i, code in enumerate((0, 1, 2, 3, 4)):
        a = math.radians(212 + i * 29)
        x, y = 240 + 175 * math.cos(a), cy + 30 + 175 * math.sin(a)
        tile = T.tile_icon(code, 84, ss=2)
        cv.paste(tile, x - 42, y - 42)
    title_word(cv, 240, cy + 40, 92)
    W.ribbon(cv, 240, cy + 118, 200, 46, "波比消消", "purple", size=30)
    cv.text("一起来消除吧！", 240, cy + 200, 24, fill="#dfe6ff", shadow=0.4)
    return cv.image().convert("RGB")


def _well(cv, x0, y0, x1, y1):
    """The board's well: a dark rounded basin with a soft checker of cells."""
    well = C.box(x0, y0, x1, y1, 16)
    bb = (x0 - 4, y0 - 4, x1 + 4, y1 + 4)
    cv.fill(well, C.vertical(P.WELL, P.WELL_DARK, y0, y1), bb, opacity=0.92)
    cells = []
    for c in range(8):
        for r in range(9):
            if (c + r) % 2 == 0:
                x, y = COL_X[c], SH - ROW_Y[r]
                cells.append(C.box(x - 26.5, y - 26.5, x + 26.5, y + 26.5, 6))
    cv.fill(C.intersect(C.union(*cells), well), "#ffffff", bb, opacity=0.06)
    cv.inner_shadow(well, bb, dx=3, dy=5, sigma=6, colour="#0c0820", opacity=0.55)


@asset("UI/gamebroad.png")
def game_backdrop():
    cv = C.Canvas(SW, SH, 2)
    sky(cv, 21, top="#1f1c52", mid="#2f3478", low="#3f58a6", bubbles=20, stars=30)
    # the board's well (cells and the waiting row), seen through the frame
    _well(cv, 19, SH - 716, 461, SH - 161)
    strip = C.box(19, SH - 226, 461, SH - 161, 12)
    cv.fill(strip, "#1c1840", (19, SH - 230, 461, SH - 158), opacity=0.35)
    return cv.image().convert("RGB")


FRAME_OUT = (8, 150, 472, 724)      # screen rectangle x0, y0, x1, y1 (y up)
FRAME_IN = (19, 161, 461, 716)


@asset("UI/kuang.png")
def board_frame():
    """Board frame, centred at (240, 423): a candy rim around the 8 x 9 cells and the waiting row."""
    w, h = 480, 610
    cv = C.Canvas(w, h, 3)

    def rect(r):
        x0, y0 = to_img(r[0], r[3], 240, 423, w, h)
        x1, y1 = to_img(r[2], r[1], 240, 423, w, h)
        return x0, y0, x1, y1
    ox0, oy0, ox1, oy1 = rect(FRAME_OUT)
    ix0, iy0, ix1, iy1 = rect(FRAME_IN)
    outer = C.box(ox0, oy0, ox1, oy1, 22)
    inner = C.box(ix0, iy0, ix1, iy1, 14)
    rim = C.subtract(outer, inner)
    bb = (0, 0, w, h)
    cv.shadow(rim, bb, dx=2, dy=4, sigma=4, opacity=0.45)
    cv.fill(C.subtract(C.offset(outer, 2), inner), P.INK, bb)
    cv.fill(C.ring(inner, 3), P.INK, bb, opacity=0.6)
    cv.shaded(rim, C.linear(P.FRAME_LIGHT, P.FRAME, 0, oy0, 0, oy1), bb, bevel=6, gloss=0.5, shine=28,
              dark=P.FRAME_DARK)
    # divider between row 0 and the waiting row
    _, dy = to_img(0, 226, 240, 423, w, h)
    div = C.box(ix0 - 2, dy - 2.5, ix1 + 2, dy + 2.5, 2.5)
    cv.fill(C.offset(div, 1.2), P.INK, bb, opacity=0.7)
    cv.shaded(div, P.FRAME, bb, bevel=2, gloss=0.4, dark=P.FRAME_DARK)
    # rivets along the rim and a star at each corner
    for x in np.linspace(ox0 + 40, ox1 - 40, 9):
        for y in ((oy0 + iy0) / 2, (oy1 + iy1) / 2):
            lb = (x - 5, y - 5, x + 5, y + 5)
            cv.fill(C.circle(x, y, 2.2), "#fff2cc", lb, opacity=0.9)
            cv.fill(C.ring(C.circle(x, y, 2.2), 0.8), P.FRAME_DARK, lb, opacity=0.6)
    for x, y in ((ox0 + 7, oy0 + 7), (ox1 - 7, oy0 + 7), (ox0 + 7, oy1 - 7), (ox1 - 7, oy1 - 7)):
        st = C.offset(C.polygon(C.star_points(x, y, 10, 4.5)), 1)
        lb = (x - 15, y - 15, x + 15, y + 15)
        cv.fill(C.offset(st, 1.5), P.INK, lb)
        cv.shaded(st, P.GOLD, lb, bevel=3, gloss=0.7, dark=P.GOLD_DARK)
    return cv.image()


@asset("UI/iceKuang.png")
def ice_frame():
    """The freeze's ice frame at (240, 435.5): frost over the frame, icicles, a cold haze on the board."""
    w, h = 480, 568
    cv = C.Canvas(w, h, 2)
    bb = (0, 0, w, h)

    def rect(r):
        x0, y0 = to_img(r[0], r[3], 240, 435.5, w, h)
        x1, y1 = to_img(r[2], r[1], 240, 435.5, w, h)
        return x0, y0, x1, y1
    ox0, oy0, ox1, oy1 = rect((FRAME_OUT[0], 152, FRAME_OUT[2], 719))
    ix0, iy0, ix1, iy1 = rect(FRAME_IN)
    outer = C.box(ox0, oy0, ox1, oy1, 22)
    inner = C.box(ix0, iy0, ix1, iy1, 14)
    # cold haze inside, stronger towards the edges
    def haze(X, Y, d):
        return np.broadcast_to(C.rgb("#d8f6ff"), X.shape + (3,))
    cv.fill(inner, haze, bb, opacity=0.10)
    cv.inner_shadow(inner, bb, dx=0, dy=0, sigma=14, colour="#e8fbff", opacity=0.55)
    # ice crust over the rim
    rim = C.subtract(C.offset(outer, 2), inner)
    cv.shaded(rim, C.linear("#f4fdff", P.ICE_MID, 0, oy0, w, oy1), bb, bevel=5, gloss=0.8, shine=18,
              dark=P.ICE_DEEP, opacity=0.9)
    rng = np.random.default_rng(77)
    # icicles hanging from the top rim into the board
    x = ix0 + 10
    while x < ix1 - 10:
        ln = 6 + rng.random() * 16
        wd = 3 + rng.random() * 4
        ic = C.offset(C.polygon([(x - wd, iy0 - 2), (x + wd, iy0 - 2), (x + 0.5, iy0 + ln)]), 1)
        lb = (x - wd - 4, iy0 - 6, x + wd + 4, iy0 + ln + 4)
        cv.fill(C.offset(ic, 1), "#2f7fb0", lb, opacity=0.6)
        cv.shaded(ic, "#eafcff", lb, bevel=2, gloss=0.8, dark=P.ICE_MID, opacity=0.92)
        x += 14 + rng.random() * 18
    # snow caps on the corners and frost crystals along the rim
    for (cx, cy) in ((ox0 + 12, oy0 + 10), (ox1 - 12, oy0 + 10), (ox0 + 12, oy1 - 10), (ox1 - 12, oy1 - 10)):
        cap = C.union(C.circle(cx, cy, 14), C.circle(cx + 12, cy + 3, 9), C.circle(cx - 10, cy + 4, 8))
        cv.shaded(cap, "#ffffff", (cx - 30, cy - 20, cx + 30, cy + 20), bevel=5, gloss=0.5, dark="#b8e6f5")
        I.snowflake(cv, cx, cy, 0.45)
    for _ in range(60):
        side = rng.integers(4)
        if side == 0:
            px, py = ox0 + rng.random() * (ox1 - ox0), (oy0 + iy0) / 2
        elif side == 1:
            px, py = ox0 + rng.random() * (ox1 - ox0), (oy1 + iy1) / 2
        elif side == 2:
            px, py = (ox0 + ix0) / 2, oy0 + rng.random() * (oy1 - oy0)
        else:
            px, py = (ox1 + ix1) / 2, oy0 + rng.random() * (oy1 - oy0)
        r = 1 + rng.random() * 2.5
        cv.fill(C.circle(px, py, r), P.WHITE, (px - 4, py - 4, px + 4, py + 4), opacity=0.8)
    cv.fill(C.ring(C.offset(outer, 2), 1.5), "#2f7fb0", bb, opacity=0.7)
    return cv.image()


@asset("UI/xiaoyy.png")
def waiting_veil():
    """A veil over the waiting row at (242.3, 195): the next row is seen but not yet in play."""
    w, h = 470, 64
    cv = C.Canvas(w, h, 3)
    x0, _ = to_img(FRAME_IN[0], 0, 242.3, 195, w, h)
    x1, _ = to_img(FRAME_IN[2], 0, 242.3, 195, w, h)
    veil = C.box(x0, 1, x1, h - 1, 10)
    cv.fill(veil, C.vertical("#1a1440", "#2a2060", 0, h), (0, 0, w, h), opacity=0.42)
    # soft diagonal stripes say "coming up"
    stripes = lambda X, Y: (np.abs(((X + Y) % 28) - 14) - 5)
    cv.fill(C.intersect(stripes, veil), "#ffffff", (0, 0, w, h), opacity=0.05)
    cv.fill(C.box(x0 + 6, 2, x1 - 6, 4, 1), "#ffffff", (0, 0, w, h), opacity=0.25)
    return cv.image()


@asset("UI/bottom.png")
def control_panel():
    """The control panel overlay (480 x 854): the top bar and the base of the bottom tray; clear elsewhere."""
    cv = C.Canvas(SW, SH, 2)
    bb = (0, 0, SW, SH)
    top = C.box(-30, -30, SW + 30, SH - 726, 26)
    cv.shadow(top, bb, dx=0, dy=4, sigma=5, opacity=0.5)
    cv.fill(C.offset(top, 2), P.INK, bb)
    cv.shaded(top, C.vertical("#5b4fc7", "#3a2f8f", 0, SH - 726), bb, bevel=8, gloss=0.35, dark="#201a5a")
    cv.fill(C.box(-30, SH - 740, SW + 30, SH - 730, 6), "#ffffff", bb, opacity=0.08)
    base = C.box(-30, SH - 150, SW + 30, SH + 30, 26)
    cv.shadow(base, bb, dx=0, dy=-3, sigma=5, opacity=0.45)
    cv.fill(C.offset(base, 2), P.INK, bb)
    cv.shaded(base, C.vertical("#5b4fc7", "#2e2577", SH - 150, SH), bb, bevel=8, gloss=0.35, dark="#1c1650")
    return cv.image()


@asset("UI/JJJJ.png")
def prop_tray():
    """The tray under the prop buttons and the coin row, centred at (240, 80) on the panel."""
    w, h = 470, 140
    cv = C.Canvas(w, h, 3)
    bb = (0, 0, w, h)
    tray = C.box(4, 4, w - 4, h - 4, 20)
    cv.fill(C.offset(tray, 1.5), P.INK, bb, opacity=0.8)
    cv.fill(tray, C.vertical("#463aa8", "#2b2270", 0, h), bb)
    cv.inner_shadow(tray, bb, dx=2, dy=3, sigma=4, colour="#0d0a2a", opacity=0.6)
    for x in (60, 205, 345):
        sx, sy = to_img(x, 110, 240, 80, w, h)
        sock = C.circle(sx, sy, 44)
        cv.fill(sock, "#1e1858", bb, opacity=0.9)
        cv.inner_shadow(sock, bb, dx=2, dy=3, sigma=3, colour="#000000", opacity=0.6)
        cv.fill(C.ring(sock, 1.5), "#8f86ff", bb, opacity=0.5)
    # a lower shelf for the coins and the shop
    _, sy = to_img(0, 60, 240, 80, w, h)
    cv.fill(C.box(14, sy, w - 14, sy + 2, 1), "#8f86ff", bb, opacity=0.35)
    return cv.image()


@asset("UI/yingying.png", alpha=150)
@asset("UI/yingying1.png", alpha=190)
def shade(alpha):
    """A translucent dark shade over the whole screen, a little darker towards the corners."""
    yy, xx = np.mgrid[0:SH, 0:SW]
    k = np.clip(np.sqrt(((xx - 239.5) / 240.0) ** 2 + ((yy - 426.5) / 427.0) ** 2) - 0.6, 0, 1)
    arr = np.zeros((SH, SW, 4), dtype=np.uint8)
    arr[..., :3] = (13, 10, 36)
    arr[..., 3] = np.clip(np.round(alpha + k * 70), 0, 255).astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


def _super_frame(phase):
    """One frame of the super-mode glow around the board (480 x 580, centred at (240, 430.5))."""
    w, h = 480, 580
    cv = C.Canvas(w, h, 2)
    bb = (0, 0, w, h)
    x0, y0 = to_img(FRAME_OUT[0], FRAME_OUT[3], 240, 430.5, w, h)
    x1, y1 = to_img(FRAME_OUT[2], FRAME_OUT[1], 240, 430.5, w, h)
    outer = C.box(x0, y0, x1, y1, 22)
    hue = ["#ff5ad1", "#ffd43a", "#5ae0ff"]
    cols = [hue[(phase + k) % 3] for k in range(3)]
    cv.glow(C.ring(outer, 12), cols[0], bb, sigma=10, opacity=1.0)
    cv.glow(C.ring(outer, 5), cols[1], bb, sigma=4, opacity=1.0)
    cv.fill(C.ring(outer, 2.5), "#ffffff", bb, opacity=0.85)
    rng = np.random.default_rng(500 + phase)
    per = 2 * ((x1 - x0) + (y1 - y0))
    for k in range(26):
        t = (k / 26.0 + phase / 78.0 + rng.random() * 0.01) * per
        if t < x1 - x0:
            px, py = x0 + t, y0
        elif t < (x1 - x0) + (y1 - y0):
            px, py = x1, y0 + t - (x1 - x0)
        elif t < 2 * (x1 - x0) + (y1 - y0):
            px, py = x1 - (t - (x1 - x0) - (y1 - y0)), y1
        else:
            px, py = x0, y1 - (t - 2 * (x1 - x0) - (y1 - y0))
        r = 7 + ((k + phase) % 3) * 4
        st = C.polygon(C.star_points(px, py, r, r * 0.3, 4, rot=phase * 15))
        cv.glow(st, cols[k % 3], (px - 20, py - 20, px + 20, py + 20), sigma=3, opacity=0.8)
        cv.fill(st, P.WHITE, (px - r, py - r, px + r, py + r))
    return cv.image()


@asset("UI/super.png", phase=0)
@asset("a/3.png", phase=0)
@asset("a/4.png", phase=1)
@asset("a/5.png", phase=2)
def super_frame(phase):
    return _super_frame(phase)
