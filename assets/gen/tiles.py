"""The five face tiles and their frozen, boxed and frozen-boxed forms.

Each colour has its own silhouette and face, so the colours stay apart without
their hue: green is a round smiler with happy closed eyes, pink a heart with
big sparkling eyes, blue a rounded square with sleepy eyes, red a cushion
diamond that winks, yellow a star that laughs.
"""

import math

import numpy as np

from . import core as C
from . import palette as P
from .registry import asset

CELL = 70


def silhouette(colour, cx, cy, s):
    """Outline shape of a tile of the colour, s = scale (1.0 for a 70-pixel cell)."""
    if colour == 0:
        return C.circle(cx, cy, 30.5 * s)
    if colour == 1:
        return C.offset(C.polygon(C.heart_points(cx, cy + 1.0 * s, 58 * s)), 2.5 * s)
    if colour == 2:
        return C.rrect(cx, cy, 57 * s, 57 * s, 15 * s)
    if colour == 3:
        return C.offset(C.polygon(C.regular_points(cx, cy, 27 * s, 4, rot=-90)), 5.5 * s)
    if colour == 4:
        return C.offset(C.polygon(C.star_points(cx, cy + 1.5 * s, 29.5 * s, 16.5 * s, 5)), 4.0 * s)
    raise ValueError(colour)


def _eye_dot(cv, x, y, s, r=4.2, sparkle=True):
    cv.fill(C.ellipse(x, y, r * s, r * 1.25 * s), P.INK)
    if sparkle:
        cv.fill(C.circle(x - 1.3 * s, y - 1.8 * s, 1.5 * s), P.WHITE)


def _arc(cx, cy, r, a0, a1, width, n=18):
    pts = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
           for a in np.linspace(a0, a1, n)]
    return C.polyline(pts, width / 2.0)


def _blush(cv, x, y, s, colour="#ff6f91", opacity=0.45):
    cv.fill(C.ellipse(x, y, 5.2 * s, 3.0 * s), colour, opacity=opacity)


def _open_mouth(cv, cx, cy, w, h, s, tongue=True):
    mouth = C.intersect(C.ellipse(cx, cy, w, h), C.box(cx - w - 1, cy, cx + w + 1, cy + h + 1))
    cv.fill(C.offset(mouth, 1.2 * s), P.INK)
    cv.fill(mouth, "#8a1f3a")
    if tongue:
        cv.fill(C.intersect(C.ellipse(cx, cy + h * 0.85, w * 0.55, h * 0.5), mouth), "#ff7b8f")


def face(cv, colour, cx, cy, s):
    lw = 2.6 * s
    if colour == 0:      # happy closed eyes and an open smile
        cv.fill(_arc(cx - 10 * s, cy - 3 * s, 5.5 * s, 200, 340, lw), P.INK)
        cv.fill(_arc(cx + 10 * s, cy - 3 * s, 5.5 * s, 200, 340, lw), P.INK)
        _open_mouth(cv, cx, cy + 6 * s, 9 * s, 8.5 * s, s)
        _blush(cv, cx - 18 * s, cy + 5 * s, s)
        _blush(cv, cx + 18 * s, cy + 5 * s, s)
    elif colour == 1:    # big round sparkling eyes, small round mouth
        for ex in (-9.5, 9.5):
            cv.fill(C.ellipse(cx + ex * s, cy - 4 * s, 6.6 * s, 7.6 * s), P.INK)
            cv.fill(C.ellipse(cx + ex * s, cy - 4 * s, 5.2 * s, 6.2 * s), P.WHITE)
            cv.fill(C.ellipse(cx + (ex + 0.8) * s, cy - 3 * s, 3.6 * s, 4.4 * s), P.INK)
            cv.fill(C.circle(cx + (ex - 0.6) * s, cy - 5.2 * s, 1.5 * s), P.WHITE)
        cv.fill(C.ellipse(cx, cy + 8.5 * s, 3.6 * s, 3.2 * s), P.INK)
        cv.fill(C.ellipse(cx, cy + 9.3 * s, 2.2 * s, 1.7 * s), "#ff7b8f")
        _blush(cv, cx - 18 * s, cy + 4 * s, s, "#ff3d7f", 0.5)
        _blush(cv, cx + 18 * s, cy + 4 * s, s, "#ff3d7f", 0.5)
    elif colour == 2:    # sleepy half-closed eyes and a calm wide smile
        for ex in (-10.5, 10.5):
            lid = C.intersect(C.circle(cx + ex * s, cy - 2 * s, 5.8 * s),
                              C.box(cx + (ex - 7) * s, cy - 2 * s, cx + (ex + 7) * s, cy + 6 * s))
            cv.fill(C.offset(lid, 0.4 * s), P.INK)
            cv.fill(C.circle(cx + (ex + 1.8) * s, cy + 0.8 * s, 1.1 * s), P.WHITE)
            cv.fill(C.segment(cx + (ex - 6.5) * s, cy - 2.4 * s, cx + (ex + 6.5) * s, cy - 2.4 * s,
                              1.2 * s), P.INK)
        cv.fill(_arc(cx, cy + 2 * s, 10 * s, 30, 150, lw), P.INK)
        _blush(cv, cx - 19 * s, cy + 7 * s, s, "#a78bff", 0.5)
        _blush(cv, cx + 19 * s, cy + 7 * s, s, "#a78bff", 0.5)
    elif colour == 3:    # a wink and a big grin
        _eye_dot(cv, cx - 9 * s, cy - 5 * s, s, 4.0)
        w = 2.8 * s
        cv.fill(C.polyline([(cx + 5.5 * s, cy - 9.5 * s), (cx + 12.5 * s, cy - 5 * s),
                            (cx + 5.5 * s, cy - 0.5 * s)], w / 2), P.INK)
        grin = C.intersect(C.ellipse(cx, cy + 5 * s, 12 * s, 10 * s),
                           C.box(cx - 13 * s, cy + 5 * s, cx + 13 * s, cy + 16 * s))
        cv.fill(C.offset(grin, 1.3 * s), P.INK)
        cv.fill(grin, "#8a1f3a")
        cv.fill(C.intersect(grin, C.box(cx - 13 * s, cy + 4 * s, cx + 13 * s, cy + 8.5 * s)), P.WHITE)
        _blush(cv, cx - 16 * s, cy + 4 * s, s, "#ffb0a0", 0.55)
    elif colour == 4:    # tall dot eyes and a laughing mouth
        _eye_dot(cv, cx - 7.5 * s, cy - 1 * s, s, 3.6)
        _eye_dot(cv, cx + 7.5 * s, cy - 1 * s, s, 3.6)
        _open_mouth(cv, cx, cy + 7 * s, 7 * s, 7 * s, s)
        _blush(cv, cx - 14 * s, cy + 6 * s, s, "#ff8a3d", 0.5)
        _blush(cv, cx + 14 * s, cy + 6 * s, s, "#ff8a3d", 0.5)


def face_offset(colour):
    """Where the face sits relative to the cell centre, per silhouette."""
    return {0: (0, 0), 1: (0, -1), 2: (0, 0), 3: (0, 0), 4: (0, 2)}[colour]


def draw_face_tile(cv, colour, cx, cy, s, shadow=True):
    """A plain face tile centred at (cx, cy) on a canvas."""
    t = P.TILE[colour]
    sil = silhouette(colour, cx, cy, s)
    r = 40 * s
    bbox = (cx - r, cy - r, cx + r, cy + r)
    if shadow:
        cv.shadow(sil, bbox, dx=1.8 * s, dy=2.6 * s, sigma=1.8 * s, opacity=0.45)
    cv.fill(C.offset(sil, 1.6 * s), P.INK, bbox)
    body = C.radial(t["light"], t["base"], cx - 9 * s, cy - 11 * s, 34 * s)
    cv.shaded(sil, body, bbox, bevel=9 * s, gloss=0.35, shine=24, dark=t["dark"])
    # soft gloss bubble on the upper left
    gl = C.intersect(C.ellipse(cx - 10 * s, cy - 15 * s, 12 * s, 6.5 * s), C.offset(sil, -3 * s))
    cv.fill(gl, P.WHITE, bbox, opacity=0.38)
    fx, fy = face_offset(colour)
    face(cv, colour, cx + fx * s, cy + fy * s, s)


def draw_crate(cv, cx, cy, s, back=True, front=True):
    half = 33 * s
    outer = C.rrect(cx, cy, 2 * half, 2 * half, 7 * s)
    bbox = (cx - 40 * s, cy - 40 * s, cx + 40 * s, cy + 40 * s)
    if back:
        cv.shadow(outer, bbox, dx=2 * s, dy=3 * s, sigma=2 * s, opacity=0.45)
        cv.fill(C.offset(outer, 1.4 * s), P.INK, bbox)
        cv.fill(outer, C.vertical("#6b3d1a", "#4e2a10", cy - half, cy + half), bbox)
        # the planks of the back wall
        for i in range(4):
            y = cy - half + (i + 0.5) * (2 * half / 4)
            cv.fill(C.segment(cx - half + 6 * s, y, cx + half - 6 * s, y, 0.6 * s), "#3a1e08", bbox,
                    opacity=0.6)
    if front:
        inner = C.rrect(cx, cy, 2 * half - 13 * s, 2 * half - 13 * s, 4 * s)
        rim = C.subtract(outer, inner)
        wood = C.linear(P.WOOD_LIGHT, P.WOOD, cx - half, cy - half, cx + half, cy + half)
        cv.shaded(rim, wood, bbox, bevel=3.2 * s, gloss=0.2, shine=20, dark=P.WOOD_DARK)
        # wood grain
        for k, (x0, y0, x1, y1) in enumerate([(-26, -30, 26, -30), (-26, 30, 26, 30),
                                               (-30, -24, -30, 24), (30, -24, 30, 24)]):
            cv.fill(C.segment(cx + x0 * s, cy + y0 * s, cx + x1 * s, cy + y1 * s, 0.45 * s),
                    P.WOOD_DARK, bbox, opacity=0.55)
        cv.fill(C.ring(inner, 1.2 * s), P.WOOD_DARK, bbox, opacity=0.8)
        # iron corner brackets with a nail
        for sx in (-1, 1):
            for sy in (-1, 1):
                bx, by = cx + sx * (half - 5.5 * s), cy + sy * (half - 5.5 * s)
                br = C.rrect(bx, by, 11 * s, 11 * s, 3 * s)
                cv.fill(C.offset(br, 0.8 * s), P.INK, bbox)
                cv.shaded(br, "#9aa0b8", bbox, bevel=2.5 * s, gloss=0.6, shine=30, dark="#4b4e63")
                cv.fill(C.circle(bx, by, 1.6 * s), "#3a3c4e", bbox)


def draw_ice(cv, cx, cy, s, seed=0):
    """A translucent ice cube over whatever is drawn there."""
    half = 34 * s
    cube = C.rrect(cx, cy, 2 * half, 2 * half, 13 * s)
    bbox = (cx - 40 * s, cy - 40 * s, cx + 40 * s, cy + 40 * s)
    cv.fill(cube, C.linear("#e8fbff", P.ICE_MID, cx - half, cy - half, cx + half, cy + half), bbox,
            opacity=0.16)
    # frosty haze thickening towards the walls of the cube
    haze = C.subtract(cube, C.offset(cube, -10 * s))
    cv.fill(haze, "#e8fbff", bbox, opacity=0.16)
    # bevelled rim, bright where the light falls
    rim = C.subtract(cube, C.offset(cube, -5 * s))
    cv.shaded(rim, P.ICE, bbox, bevel=3 * s, gloss=0.7, shine=18, dark=P.ICE_DEEP, opacity=0.8)
    # facet: a lighter pane over the upper-left half
    facet = C.intersect(C.offset(cube, -5 * s),
                        C.polygon([(cx - half, cy - half), (cx + half * 0.55, cy - half),
                                   (cx - half, cy + half * 0.55)]))
    cv.fill(facet, P.WHITE, bbox, opacity=0.11)
    # glints
    for (x0, y0, x1, y1, w, o) in [(-22, -12, -12, -22, 2.2, 0.85), (-22, -2, -2, -22, 1.2, 0.55),
                                    (14, 22, 22, 14, 1.6, 0.6)]:
        cv.fill(C.segment(cx + x0 * s, cy + y0 * s, cx + x1 * s, cy + y1 * s, w * s), P.WHITE, bbox,
                opacity=o)
    # frost in two corners
    rng = np.random.default_rng(1234 + seed)
    for corner in ((1, -1), (-1, 1)):
        for _ in range(9):
            ox = corner[0] * (half - 4 * s - rng.random() * 11 * s)
            oy = corner[1] * (half - 4 * s - rng.random() * 11 * s)
            cv.fill(C.circle(cx + ox, cy + oy, (0.8 + rng.random() * 1.6) * s), P.WHITE, bbox,
                    opacity=0.55 + 0.35 * rng.random())
    cv.fill(C.ring(cube, 1.3 * s), "#2f7fb0", bbox, opacity=0.85)


def draw_tile(cv, code, cx, cy, s=1.0):
    """Draw the tile of a tile code (colour + 5 frozen + 10 boxed) centred at (cx, cy)."""
    colour = code % 5
    frozen = (code // 5) % 2 == 1
    boxed = code >= 10
    if boxed:
        draw_crate(cv, cx, cy, s, back=True, front=False)
    ts = s * (0.74 if boxed else 1.0)
    if frozen:
        sub = C.Canvas(cv.w, cv.h, cv.ss)
        draw_face_tile(sub, colour, cx, cy, ts, shadow=not boxed)
        sub.tint(P.ICE, 0.12, desaturate=0.25)
        cv.paste(sub, 0, 0)
    else:
        draw_face_tile(cv, colour, cx, cy, ts, shadow=not boxed)
    if boxed:
        draw_crate(cv, cx, cy, s, back=False, front=True)
    if frozen:
        draw_ice(cv, cx, cy, s, seed=code)


@asset("UI/Expression1.png")
def tile_sheet(ss=4):
    """UI/Expression1.png: 20 cells of 70 x 70, five per row, cell n at (70 (n mod 5), 70 (n div 5))."""
    cv = C.Canvas(5 * CELL, 4 * CELL, ss)
    for n in range(20):
        cell = C.Canvas(CELL, CELL, ss)
        draw_tile(cell, n, CELL / 2, CELL / 2, 1.0)
        cv.paste(cell, CELL * (n % 5), CELL * (n // 5))
    return cv.image()


def tile_icon(code, size, ss=4):
    """A single tile picture of the given pixel size (for menus, help and titles)."""
    cv = C.Canvas(size, size, ss)
    draw_tile(cv, code, size / 2, size / 2, size / CELL)
    return cv


ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# The Android app's launcher icon: its pixel size at each screen density.
ANDROID_ICON_SIZES = {"mdpi": 48, "hdpi": 72, "xhdpi": 96, "xxhdpi": 144, "xxxhdpi": 192}
# The browser build's icons, named by its web app manifest.
WEB_ICON_SIZES = (192, 512)


def desktop_icon(size):
    """The program's icon for desktops (not part of the pack): the yellow star tile."""
    return tile_icon(3, size, ss=4 if size >= 32 else 8).image()
