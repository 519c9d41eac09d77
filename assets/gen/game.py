"""Pictures of the game screen: controls, props, countdown, praise, result and quit panels."""

import math

import numpy as np

from . import core as C
from . import icons as I
from . import palette as P
from . import widgets as W
from .registry import asset, local

SS = 3

PROPS = (("red", I.bomb), ("blue", I.plane), ("teal", I.snowflake))


def _prop_cell(cv, ox, oy, family, icon, state):
    """One 100 x 100 cell of a prop sheet at pixel origin (ox, oy).

    state: normal, pressed, blink (lit), armed (lit ring), disabled, locked.
    """
    cx, cy = ox + 50, oy + 48
    r = 42
    bb = (ox, oy, ox + 100, oy + 100)
    pressed = state in ("pressed", "armed")
    sh = 2.5 if pressed else 0
    fam = "grey" if state in ("disabled", "locked") else family
    if state in ("blink", "armed"):
        glow = "#fff4a0" if state == "blink" else "#ff6a3d"
        cv.glow(C.circle(cx, cy + 2, r), glow, bb, sigma=4, opacity=1.0, grow=3)
    body = C.circle(cx, cy + sh, r)
    base = C.circle(cx, cy + 4, r)
    ink = P.BUTTON[fam][2]
    cv.fill(C.offset(base, 2.0), W.darker(ink, 0.25), bb)
    cv.fill(base, W.darker(P.BUTTON[fam][1], 0.35), bb)
    W.candy(cv, body, (cx - r, cy - r + sh, cx + r, cy + r + sh), fam, pressed=pressed)
    if state == "blink":
        cv.fill(body, "#ffffff", bb, opacity=0.16)
        cv.fill(C.ring(C.circle(cx, cy, r - 3), 3.5), "#fff8c8", bb, opacity=0.95)
    if state == "armed":
        cv.fill(C.ring(C.circle(cx, cy + sh, r - 3), 3.5), "#ffd23a", bb, opacity=0.95)
    sub = C.Canvas(100, 100, cv.ss)
    icon(sub, 50, 48 + sh, 1.05)
    if state in ("disabled", "locked"):
        sub.tint("#9a9aaa", 0.35, desaturate=0.9)
    cv.paste(sub, ox, oy, opacity=0.75 if state in ("disabled", "locked") else 1.0)
    if state == "locked":
        I.lock(cv, cx + 22, cy + 22, 0.62)
    if state == "disabled":
        cv.fill(C.ring(C.circle(cx, cy, r - 4), 2.5), "#e8e8f0", bb, opacity=0.6)


@asset("button/buttond.png")
def prop_buttons():
    """Prop sheet: rows bomb, air strike, ice; columns normal, pressed, lit, armed (100 x 100 cells)."""
    cv = C.Canvas(400, 300, SS)
    for row, (family, icon) in enumerate(PROPS):
        for col, state in enumerate(("normal", "pressed", "blink", "armed")):
            _prop_cell(cv, col * 100, row * 100, family, icon, state)
    return cv.image()


@asset("button/noDo.png")
def prop_buttons_used_up():
    """The used-up props: greyed (column 0) and locked (column 1), repeated in columns 2 and 3."""
    cv = C.Canvas(400, 300, SS)
    for row, (family, icon) in enumerate(PROPS):
        for col, state in enumerate(("disabled", "locked", "disabled", "locked")):
            _prop_cell(cv, col * 100, row * 100, family, icon, state)
    return cv.image()


@asset("UI/x.png")
def times_sign():
    cv = C.Canvas(26, 26, 4)
    shape = C.union(C.segment(7, 7, 19, 19, 2.6), C.segment(19, 7, 7, 19, 2.6))
    cv.fill(C.offset(shape, 1.6), P.INK, (0, 0, 26, 26))
    cv.fill(shape, C.vertical("#fff6a8", "#ffc21f", 6, 20), (0, 0, 26, 26))
    return cv.image()


@asset("UI/JinB.png")
def coin_icon():
    cv = C.Canvas(64, 64, 4)
    I.coin(cv, 31, 31, 1.15)
    return cv.image()


@asset("UI/JinBKuang.png")
def coin_frame():
    """The slot behind the coin balance (shown at scale 0.65)."""
    w, h = 240, 64
    cv = C.Canvas(w, h, SS)
    s = C.box(4, 4, w - 4, h - 6, 26)
    bb = (0, 0, w, h)
    cv.shadow(s, bb, dx=0, dy=2, sigma=2, opacity=0.4)
    cv.fill(C.offset(s, 3), C.vertical(P.GOLD_LIGHT, P.GOLD_DARK, 0, h), bb)
    cv.fill(C.ring(C.offset(s, 3), 1.5), P.INK, bb)
    cv.fill(s, C.vertical("#1b1548", "#2d2474", 0, h), bb)
    cv.inner_shadow(s, bb, dx=2, dy=3, sigma=3, colour="#000000", opacity=0.5)
    return cv.image()


@asset("UI/ScoreKuang.png")
def score_frame():
    """The display behind the score (shown at scale 0.7, label centred on it)."""
    w, h = 270, 74
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    s = C.box(8, 6, w - 8, h - 8, 22)
    cv.shadow(s, bb, dx=0, dy=3, sigma=3, opacity=0.45)
    cv.shaded(C.offset(s, 5), C.vertical(P.GOLD_LIGHT, P.GOLD_DARK, 0, h), bb, bevel=4, gloss=0.6, dark="#8a5200")
    cv.fill(C.ring(C.offset(s, 5), 1.6), P.INK, bb)
    cv.fill(s, C.vertical("#1b1548", "#2d2474", 0, h), bb)
    cv.inner_shadow(s, bb, dx=2, dy=3, sigma=3, colour="#000000", opacity=0.55)
    for x in (26, w - 26):
        st = C.offset(C.polygon(C.star_points(x, h / 2 - 1, 9, 4)), 0.8)
        cv.fill(st, P.GOLD, (x - 12, 10, x + 12, h - 10), opacity=0.9)
    return cv.image()


def _caption(text, w, h, size):
    cv = C.Canvas(w, h, SS)
    cv.text(text, w / 2, h / 2, size, fill=C.vertical("#ffffff", "#ffe28a", h / 2 - size / 2, h / 2 + size / 2),
            outline="#3a1f6e", stroke=size * 0.13, shadow=0.4, bold=size * 0.04)
    return cv.image()


@asset("UI/maxScore.png")
def best_caption():
    return _caption("最高分", 120, 44, 28)


@asset("UI/defen_wenzi.png")
def score_caption():
    return _caption("得分", 120, 44, 30)


@asset("UI/musicKuang.png")
def switch_frame():
    """The pill that holds the game screen's two sound switches."""
    w, h = 66, 128
    cv = C.Canvas(w, h, SS)
    s = C.box(5, 4, w - 5, h - 4, 28)
    bb = (0, 0, w, h)
    cv.fill(C.offset(s, 2), "#8f86ff", bb, opacity=0.7)
    cv.fill(s, "#1b1548", bb, opacity=0.75)
    cv.inner_shadow(s, bb, dx=1, dy=2, sigma=3, colour="#000000", opacity=0.5)
    return cv.image()


@asset("button/music.png", kind="music", on=True)
@asset("button/music-off.png", kind="music", on=False)
@asset("button/sound.png", kind="sound", on=True)
@asset("button/sound-off.png", kind="sound", on=False)
def sound_switch(kind, on):
    icon = I.note if kind == "music" else I.speaker
    if on:
        return W.round_button(72, "teal", icon=lambda cv, x, y, s: icon(cv, x, y, s * 0.95))
    return W.round_button(72, "grey", icon=lambda cv, x, y, s: (icon(cv, x, y, s * 0.95, colour="#e4e4ec")
                                                                 if kind == "music" else
                                                                 icon(cv, x, y, s * 0.95, colour="#e4e4ec",
                                                                      waves=False)),
                          disabled_slash=True)


@asset("button/back.png", pressed=False)
@asset("button/back1.png", pressed=True)
def back_button(pressed):
    return W.pill_button(104, 70, "返回", "blue", pressed=pressed, icon=lambda cv, x, y, s: I.arrow_left(cv, x, y, s * 0.55),
                         icon_w=22, size=22)


@asset("UI/market.png", pressed=False)
@asset("UI/market1.png", pressed=True)
def shop_button(pressed):
    w, h = 116, 104
    cv = C.Canvas(w, h, SS)
    sh = 2.5 if pressed else 0
    body = C.box(6, 4 + sh, w - 6, h - 10 + sh, 24)
    base = C.box(6, 9, w - 6, h - 5, 24)
    ink = P.BUTTON["orange"][2]
    bb = (0, 0, w, h)
    cv.shadow(base, bb, dx=0, dy=1.5, sigma=2, opacity=0.35)
    cv.fill(C.offset(base, 2), W.darker(ink, 0.25), bb)
    cv.fill(base, W.darker(P.BUTTON["orange"][1], 0.35), bb)
    W.candy(cv, body, (6, 4 + sh, w - 6, h - 10 + sh), "orange", pressed=pressed)
    I.cart(cv, w / 2, 38 + sh, 0.82)
    cv.text("商城", w / 2, 73 + sh, 21, fill=P.WHITE, outline=ink, stroke=2.2, shadow=0.3, bold=0.8)
    return cv.image()


# ---- countdown and notices ------------------------------------------------

def _countdown_digit(text, colours):
    w, h = 200, 200

    def deco(cv):
        cv.glow(C.circle(100, 100, 62), colours[1], (0, 0, w, h), sigma=18, opacity=0.55)
        cv.fill(C.ring(C.circle(100, 100, 80), 6), P.WHITE, (0, 0, w, h), opacity=0.35)
    cv = W.lettering(w, h, text, 150, fill=colours, outline=P.INK, stroke=11, outline2=P.WHITE, stroke2=7,
                     decorate=deco, cy=96)
    return cv.image()


@asset("UI/3miao.png")
def count3():
    return _countdown_digit("3", ("#ff9a9a", "#e8323c"))


@asset("UI/2miao.png")
def count2():
    return _countdown_digit("2", ("#fff09a", "#ffb300"))


@asset("UI/1miao.png")
def count1():
    return _countdown_digit("1", ("#b8ff9a", "#2f9e44"))


@asset("UI/start.png")
def count_start():
    w, h = 320, 150

    def deco(cv):
        rays(cv, w / 2, h / 2, 12, 0.12, ["#ffe9a0"], 0.35, 150, 70)
        cv.glow(C.ellipse(160, 75, 110, 40), "#ffb347", (0, 0, w, h), sigma=16, opacity=0.6)
    cv = W.lettering(w, h, "开始!", 96, fill=("#fff7b0", "#ff8a1e"), outline=P.INK, stroke=8, outline2=P.WHITE,
                     stroke2=6, decorate=deco, cy=72)
    return cv.image()


def rays(cv, cx, cy, n, half_width, colours, opacity, rx, ry):
    """A burst of light rays fading out towards an ellipse."""
    fade = C.ellipse(cx, cy, rx, ry)
    for k in range(n):
        a = 2 * math.pi * k / n + math.pi / n
        far = 2 * max(rx, ry)
        pts = [(cx, cy), (cx + far * math.cos(a - half_width), cy + far * math.sin(a - half_width)),
               (cx + far * math.cos(a + half_width), cy + far * math.sin(a + half_width))]
        ray = C.polygon(pts)
        reg = cv._region((0, 0, cv.w, cv.h))
        sl, X, Y = reg
        inside = cv.coverage(ray(X, Y))
        t = np.clip(1.0 - (fade(X, Y) + max(rx, ry)) / max(rx, ry), 0, 1)
        cv.over(sl, np.broadcast_to(C.rgb(colours[k % len(colours)]), X.shape + (3,)), inside * t * opacity)


def _sparkles(cv, rng, n, w, h, colour="#ffffff", rmax=9):
    for _ in range(n):
        x, y = rng.random() * w, rng.random() * h
        r = 3 + rng.random() * rmax
        cv.fill(C.polygon(C.star_points(x, y, r, r * 0.3, 4, rot=0)), colour, (x - r, y - r, x + r, y + r),
                opacity=0.9)


@asset("UI/Nice.png")
def praise_nice():
    w, h = 190, 80
    cv = W.lettering(w, h, "漂亮!", 50, fill=("#d6fff0", "#29c7a0"), outline="#0b4c4f", stroke=5, stroke2=4)
    return cv.image()


@asset("UI/ShuaiQi.png")
def praise_cool():
    w, h = 220, 94

    def deco(cv):
        _sparkles(cv, np.random.default_rng(5), 4, w, h, "#e0f0ff", 7)
    cv = W.lettering(w, h, "帅气!", 60, fill=("#cfe8ff", "#3d7ff0"), outline="#102a66", stroke=6, stroke2=4.5,
                     decorate=deco)
    return cv.image()


@asset("UI/NiuB.png")
def praise_awesome():
    w, h = 250, 106

    def deco(cv):
        cv.glow(C.ellipse(w / 2, h / 2, 100, 30), "#ff7a1e", (0, 0, w, h), sigma=14, opacity=0.6)
        _sparkles(cv, np.random.default_rng(6), 7, w, h, "#fff3a0", 9)
    cv = W.lettering(w, h, "太牛了!", 62, fill=("#fff3a0", "#ff6a1e"), outline="#5a1400", stroke=6.5, stroke2=5,
                     decorate=deco)
    return cv.image()


@asset("UI/TianC.png")
def praise_genius():
    w, h = 280, 130

    def deco(cv):
        rays(cv, w / 2, h / 2, 16, 0.09, ["#ff5ad1", "#ffd43a", "#5ae0ff", "#7fdc6a"], 0.4, 135, 62)
        cv.glow(C.ellipse(w / 2, h / 2, 110, 36), "#ffd43a", (0, 0, w, h), sigma=16, opacity=0.7)
        _sparkles(cv, np.random.default_rng(7), 10, w, h, "#ffffff", 11)
    paint = C.stops(["#ff5ad1", "#ffd43a", "#7fdc6a", "#5ae0ff"], [0, 0.35, 0.65, 1], 40, 0, 240, 0)
    cv = W.lettering(w, h, "天才!!", 78, fill=paint, outline="#2a0a4a", stroke=7.5, stroke2=6, decorate=deco)
    return cv.image()


@asset("UI/supertu.png")
def super_banner():
    w, h = 380, 120

    def deco(cv):
        cv.glow(C.ellipse(w / 2, h / 2, 150, 36), "#ff5ad1", (0, 0, w, h), sigma=16, opacity=0.7)
        _sparkles(cv, np.random.default_rng(8), 9, w, h, "#fff6c8", 10)
    paint = C.stops(["#ffe14a", "#ff8a1e", "#ff5ad1"], [0, 0.5, 1], 0, 30, 0, 90)
    cv = W.lettering(w, h, "超级模式\n分数×2", 46, fill=paint, outline="#3a0a4a", stroke=5, stroke2=4,
                     decorate=deco, spacing=0.05)
    return cv.image()


@asset("UI/1ci.png")
def last_prop_notice():
    w, h = 340, 70
    cv = C.Canvas(w, h, SS)
    b = C.box(8, 8, w - 8, h - 10, 26)
    bb = (0, 0, w, h)
    cv.shadow(b, bb, dx=2, dy=4, sigma=3, opacity=0.45)
    cv.fill(C.offset(b, 2.5), P.INK, bb)
    cv.shaded(b, C.vertical("#ff8a7a", "#d8323c", 8, h - 10), bb, bevel=6, gloss=0.45, dark="#6e1018")
    cv.text("道具只剩最后1次!", w / 2, h / 2 - 1, 27, fill=P.WHITE, outline="#6e1018", stroke=2.5, shadow=0.3, bold=0.8)
    return cv.image()


# ---- result panel -----------------------------------------------------------

@asset("UI/fail.png")
def result_panel():
    """Result panel (380 x 330): buttons at (105, 220) and (270, 220), score rows at y 130 and 80."""
    w, h = 380, 330
    cv = C.Canvas(w, h, SS)
    W.card(cv, 6, 40, w - 6, h - 6, r=26, rim=10)
    W.ribbon(cv, w / 2, 36, 220, 50, "游戏结束", "purple", size=30)
    # the two score rows sit in one recessed slot
    _, y_top = local(0, 165, h)
    _, y_bot = local(0, 48, h)
    W.slot(cv, 26, y_top, w - 26, y_bot, r=16)
    _, ymid = local(0, 105, h)
    cv.fill(C.box(44, ymid - 1, w - 44, ymid + 1, 1), "#d8b98a", (30, ymid - 3, w - 30, ymid + 3))
    return cv.image()


@asset("button/playAgain.png", pressed=False)
@asset("button/playAgain1.png", pressed=True)
def play_again(pressed):
    return W.pill_button(156, 66, "再玩一次", "green", pressed=pressed, size=24)


@asset("button/backMain.png", pressed=False)
@asset("button/backMain1.png", pressed=True)
def back_to_menu(pressed):
    return W.pill_button(156, 66, "返回菜单", "orange", pressed=pressed, size=24)


@asset("button/weixinhaoyou.png", pressed=False)
@asset("button/weixinhaoyou1.png", pressed=True)
def share_friend(pressed):
    return W.pill_button(184, 60, "分享给好友", "green", pressed=pressed, size=20,
                         icon=lambda cv, x, y, s: I.chat(cv, x, y, s * 0.62), icon_w=30)


@asset("button/pengyouquan.png", pressed=False)
@asset("button/pengyouquan1.png", pressed=True)
def share_feed(pressed):
    return W.pill_button(184, 60, "分享朋友圈", "blue", pressed=pressed, size=20,
                         icon=lambda cv, x, y, s: I.aperture(cv, x, y, s * 0.62), icon_w=30)


# ---- quit prompt --------------------------------------------------------------

@asset("UI/Qite.png")
def quit_prompt():
    """Quit prompt (500 x 340, shown at 0.85): yes (150, 65), no (350, 65), save toggle (240, 180)."""
    w, h = 500, 340
    cv = C.Canvas(w, h, SS)
    W.card(cv, 8, 30, w - 8, h - 8, r=28, rim=11)
    W.ribbon(cv, w / 2, 30, 200, 46, "暂停", "blue", size=30)
    _, y = local(0, 248, h)
    cv.text("要退出当前游戏吗？", w / 2, y, 30, fill=P.BROWN, shadow=0, bold=1.0)
    return cv.image()


@asset("button/Yes.png", pressed=False)
@asset("button/Yes1.png", pressed=True)
def yes_button(pressed):
    return W.pill_button(150, 70, "是", "green", pressed=pressed, size=34)


@asset("button/No.png", pressed=False)
@asset("button/No1.png", pressed=True)
def no_button(pressed):
    return W.pill_button(150, 70, "否", "red", pressed=pressed, size=34)


@asset("button/isCun.png")
def save_toggle():
    """The save toggle (300 x 60): an empty box at its left end (the tick sits over it) and its caption."""
    w, h = 300, 60
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    pill = C.box(3, 5, w - 3, h - 5, 25)
    cv.fill(pill, "#f3dfb8", bb)
    cv.inner_shadow(pill, bb, dx=1.5, dy=2, sigma=2.5, colour="#7a4a20", opacity=0.35)
    boxs = C.box(25 - 16, 30 - 16, 25 + 16, 30 + 16, 7)
    cv.fill(C.offset(boxs, 2), P.RIM_DARK, bb)
    cv.fill(boxs, "#ffffff", bb)
    cv.inner_shadow(boxs, bb, dx=1, dy=2, sigma=2, colour="#7a4a20", opacity=0.4)
    cv.text("保存游戏进度", 165, 30, 27, fill=P.BROWN, shadow=0, bold=0.9)
    return cv.image()


@asset("button/gou.png")
def tick():
    cv = C.Canvas(52, 48, 4)
    I.check(cv, 26, 24, 0.95)
    return cv.image()


# ---- name entry ---------------------------------------------------------------

@asset("UI/shurukuang.png")
def name_box():
    """Name entry box (260 x 320): the edit field lies over (130, 240), the OK button at (130, 80)."""
    w, h = 260, 320
    cv = C.Canvas(w, h, SS)
    W.card(cv, 6, 6, w - 6, h - 6, r=24, rim=10)
    _, ty = local(0, 288, h)
    cv.text("新纪录!", w / 2, ty, 30, fill=C.vertical("#ffb34d", "#e0501a", ty - 15, ty + 15), outline=P.WHITE,
            stroke=2.5, shadow=0.3, bold=1.2)
    _, fy0 = local(0, 268, h)
    _, fy1 = local(0, 212, h)
    W.slot(cv, 22, fy0, w - 22, fy1, r=14, colour="#e9d2a8")
    _, sy = local(0, 160, h)
    cv.text("留下大名，\n登上排行榜", w / 2, sy, 20, fill=P.BROWN, shadow=0, spacing=0.3)
    return cv.image()


@asset("UI/tiao.png")
def name_field():
    """Nine-slice background of the name edit field; its middle is flat so any slicing holds."""
    w, h = 60, 50
    cv = C.Canvas(w, h, 4)
    s = C.box(2, 2, w - 2, h - 2, 12)
    cv.fill(C.offset(s, 0), "#f0a040", (0, 0, w, h))
    cv.fill(C.offset(s, -2.5), "#3a2f6e", (0, 0, w, h))
    return cv.image()
