"""The rank board: loading box, spinner, network error, board, rows, medals and the player's panel."""

import math

from . import core as C
from . import icons as I
from . import palette as P
from . import widgets as W
from .registry import asset, local, to_img

SS = 3


@asset("UI/jiazaikuang.png")
def loading_box():
    """Loading box (260 x 200); the spinner turns in its middle, the caption runs below it."""
    w, h = 260, 200
    cv = C.Canvas(w, h, SS)
    W.card(cv, 6, 6, w - 6, h - 6, r=24, rim=10)
    slot = C.circle(w / 2, h / 2, 44)
    cv.fill(slot, P.CREAM_DARK, (0, 0, w, h), opacity=0.8)
    cv.inner_shadow(slot, (0, 0, w, h), dx=1.5, dy=2.5, sigma=2.5, colour="#7a4a20", opacity=0.35)
    _, y = local(0, 32, h)
    cv.text("正在加载…", w / 2, y, 21, fill=P.BROWN, shadow=0, bold=0.6)
    return cv.image()


def _spinner(phase):
    w = h = 200
    cv = C.Canvas(w, h, SS)
    n = 8
    cols = [P.TILE[k]["base"] for k in (3, 4, 0, 2, 1)]
    for k in range(n):
        a = math.radians(-90 + k * 360.0 / n + phase * 360.0 / n / 2)
        x, y = 100 + 70 * math.cos(a), 100 + 70 * math.sin(a)
        age = k / float(n - 1)
        r = 10 + 12 * age
        dot = C.circle(x, y, r)
        bb = (x - r - 6, y - r - 6, x + r + 6, y + r + 6)
        cv.fill(C.offset(dot, 3), P.INK, bb, opacity=0.35 + 0.65 * age)
        cv.shaded(dot, cols[k % 5], bb, bevel=r * 0.5, gloss=0.5, opacity=0.35 + 0.65 * age)
    return cv.image()


@asset("UI/tiaozhuan1.png", phase=0)
@asset("UI/tiaozhuan2.png", phase=1)
def spinner(phase):
    """Spinner frames (200 x 200, shown at 0.35): the second is turned half a step on."""
    return _spinner(phase)


@asset("UI/wangluo.png")
def network_error():
    """Network-error box (340 x 220): its OK button sits at (170, 75)."""
    w, h = 340, 220
    cv = C.Canvas(w, h, SS)
    W.card(cv, 6, 6, w - 6, h - 6, r=24, rim=10)
    _, y = local(0, 170, h)
    cv.text("网络连接失败", w / 2, y, 28, fill=P.BROWN, shadow=0, bold=1.0)
    _, y2 = local(0, 132, h)
    cv.text("请检查网络后再试一次", w / 2, y2, 18, fill="#8a5a30", shadow=0)
    return cv.image()


@asset("UI/rankBG.png")
def rank_board():
    """Rank board (440 x 720 at (240, 395)): the list shows through a slot, the player's panel sits below it."""
    w, h = 440, 720
    cv = C.Canvas(w, h, 2)
    W.card(cv, 4, 10, w - 4, h - 4, r=30, rim=12)
    W.ribbon(cv, 200, 22, 190, 50, "排行榜", "purple", size=30)
    _, y0 = to_img(0, 632, 240, 395, w, h)
    _, y1 = to_img(0, 150, 240, 395, w, h)
    W.slot(cv, 22, y0, w - 22, y1, r=18, colour="#ead3a8", depth=0.45)
    return cv.image()


@asset("UI/rankKuang.png")
def rank_row():
    """One row of the list (500 x 100, shown at 0.75): medal at (50, 50), name at (250, 70), score at (250, 40)."""
    w, h = 500, 100
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    row = C.box(4, 6, w - 4, h - 8, 26)
    cv.shadow(row, bb, dx=1.5, dy=3, sigma=2.5, opacity=0.35)
    cv.fill(C.offset(row, 2), P.RIM_DARK, bb)
    cv.shaded(row, C.vertical("#fffdf5", "#ffe9c2", 6, h - 8), bb, bevel=7, gloss=0.35, dark="#d9b27a")
    med = C.circle(50, 50, 38)
    cv.fill(med, "#f3d7a8", bb)
    cv.inner_shadow(med, bb, dx=1.5, dy=2, sigma=2, colour="#7a4a20", opacity=0.3)
    cv.fill(C.box(110, 49, 420, 51, 1), "#e0b880", bb, opacity=0.8)
    for x in (440, 462):
        st = C.polygon(C.star_points(x, 50, 7, 3))
        cv.fill(st, "#f0c060", (x - 9, 40, x + 9, 60), opacity=0.9)
    return cv.image()


@asset("UI/gerenRank.png")
def my_rank():
    """The player's own panel (420 x 100): medal (50, 50), avatar (140, 50), name (280, 70), best score (280, 30)."""
    w, h = 420, 100
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    body = C.box(4, 4, w - 4, h - 6, 28)
    cv.shadow(body, bb, dx=2, dy=3, sigma=3, opacity=0.45)
    cv.fill(C.offset(body, 2), P.INK, bb)
    cv.shaded(body, C.vertical("#6a5fe0", "#3a2f9a", 4, h - 6), bb, bevel=8, gloss=0.4, dark="#201a5a")
    for cx in (50, 140):
        c = C.circle(cx, 50, 38)
        cv.fill(c, "#211a5e", bb, opacity=0.8)
        cv.inner_shadow(c, bb, dx=1.5, dy=2.5, sigma=2.5, colour="#000000", opacity=0.5)
    W.slot(cv, 196, 14, w - 18, h - 16, r=20, colour="#211a5e", depth=0.6)
    return cv.image()


def _medal(metal, text=None, ribbon=("#e8323c", "#2d6fd8")):
    w = h = 80
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    face, edge, dark = metal
    for k, (sx, col) in enumerate(((-1, ribbon[0]), (1, ribbon[1]))):
        tail = C.offset(C.polygon([(40 + sx * 4, 44), (40 + sx * 22, 44), (40 + sx * 27, 76), (40 + sx * 18, 70),
                                   (40 + sx * 11, 77)]), 1.5)
        cv.fill(C.offset(tail, 1.5), P.INK, bb)
        cv.shaded(tail, col, bb, bevel=3, gloss=0.3, dark=W.darker(col, 0.4))
    # the disc's middle lands on (50, 51) of a row, where the place number is drawn
    disc = C.circle(40, 39, 29)
    cv.shadow(disc, bb, dx=1.5, dy=2.5, sigma=2, opacity=0.4)
    cv.fill(C.offset(disc, 1.8), P.INK, bb)
    cv.shaded(disc, C.radial(W.lighter(face, 0.5), face, 30, 29, 40), bb, bevel=6, gloss=0.7, dark=dark)
    cv.fill(C.ring(C.circle(40, 39, 22), 1.6), edge, bb, opacity=0.8)
    if text:
        cv.text(text, 40, 39, 30, fill=P.WHITE, outline=dark, stroke=2.6, shadow=0.35, bold=1.0)
    return cv.image()


@asset("UI/first.png")
def medal_first():
    return _medal((P.GOLD, P.GOLD_DARK, "#8a5200"), "1")


@asset("UI/twoth.png")
def medal_second():
    return _medal((P.SILVER, P.SILVER_DARK, "#5a6374"), "2")


@asset("UI/three.png")
def medal_third():
    return _medal((P.BRONZE, P.BRONZE_DARK, "#5a2a0a"), "3")


@asset("UI/lastthree.png")
def medal_top_ten():
    """Places 4 to 10: a plain rosette whose middle takes the place number."""
    return _medal(("#7fb8ff", "#2d6fd8", "#163a7a"), None, ribbon=("#7fdc6a", "#2f9e44"))


@asset("UI/tenhou.png")
def medal_beyond():
    """Places past 10: a calm teal rosette whose middle takes the place number."""
    return _medal(("#8fe0d8", "#179c9a", "#0b4c4f"), None, ribbon=("#c9c9d4", "#8d8d9e"))


@asset("UI/touxiang.png")
def avatar():
    cv = C.Canvas(72, 72, SS)
    I.avatar(cv, 36, 36, 1.1)
    return cv.image()
