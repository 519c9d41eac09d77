"""The prop shop: its panel, buy buttons and the bonus-status badges of the treasure chest."""

from . import core as C
from . import icons as I
from . import palette as P
from . import widgets as W
from .registry import asset

SS = 2
SW, SH = 480, 854

# Rows of the shop (panel coordinates, origin bottom-left, equal to the screen's):
# (icon, name, line, price, row centre y, count label y or None)
ROWS = [
    ("chest", "宝箱", "随机获得一种加成", 200, 458, None),
    ("ice", "冰冻", "方块停止上升6秒", 150, 362, 381),
    ("bomb", "炸弹", "炸掉3×3的方块", 300, 264, 286),
    ("air", "空袭", "清除最高的8个方块", 600, 172, 191),
]

CARD = (20, 118, 460, 622)      # x0, y0, x1, y1 in panel coordinates


def _icon(cv, kind, cx, cy):
    """The item's picture: a disc like the prop buttons (the chest's is orange)."""
    family, icon = {"chest": ("orange", lambda c, x, y, s: I.chest(c, x, y + 2 * s, s * 0.95)),
                    "ice": ("teal", lambda c, x, y, s: I.snowflake(c, x, y, s * 0.95)),
                    "bomb": ("red", lambda c, x, y, s: I.bomb(c, x, y, s * 1.0)),
                    "air": ("blue", lambda c, x, y, s: I.plane(c, x, y, s * 0.95))}[kind]
    img = W.round_button(60, family, icon=icon)
    cv.paste(C.from_image(img, cv.ss), cx - 30, cy - 31)


@asset("UI/shangcheng.png")
def shop_panel():
    """The shop (480 x 854, over the whole screen): a dim surround and the card of four rows.

    Buy buttons sit at x 340, the owned counts at (92.5, 381 / 286 / 191) over
    each prop's badge, the bonus-status badge at about (195, 435).
    """
    cv = C.Canvas(SW, SH, SS)
    bb = (0, 0, SW, SH)
    cv.fill(C.box(-1, -1, SW + 1, SH + 1), "#0d0a24", bb, opacity=0.55)
    x0, y0, x1, y1 = CARD
    W.card(cv, x0, SH - y1, x1, SH - y0, r=30, rim=12)
    W.ribbon(cv, 220, SH - 588, 200, 50, "道具商城", "orange", size=30)
    for kind, name, line, price, ry, count_y in ROWS:
        top, bot = ry + 42, ry - 42
        if kind == "chest":
            top, bot = ry + 48, ry - 40
        W.slot(cv, x0 + 14, SH - top, x1 - 14, SH - bot, r=18)
        # the icon sits low and left, so the owned count's badge rides on its upper right
        _icon(cv, kind, 56, SH - (ry - 8))
        if count_y is not None:
            # the badge that carries the owned count
            b = C.box(92.5 - 27, SH - count_y - 19, 92.5 + 27, SH - count_y + 19, 19)
            cv.fill(C.offset(b, 2), P.WHITE, (50, SH - count_y - 26, 135, SH - count_y + 26))
            cv.fill(b, C.vertical("#3a2f9a", "#221a66", SH - count_y - 19, SH - count_y + 19),
                    (50, SH - count_y - 26, 135, SH - count_y + 26))
        if kind == "chest":
            # the bonus-status badge goes under these two lines, at about (195, 435)
            cv.text(name, 196, SH - 490, 25, fill=P.BROWN, shadow=0, bold=1.0)
            cv.text(line, 196, SH - 465, 14, fill="#8a5a30", shadow=0)
        else:
            cv.text(name, 196, SH - ry - 16, 26, fill=P.BROWN, shadow=0, bold=1.0)
            cv.text(line, 196, SH - ry + 16, 15, fill="#8a5a30", shadow=0)
        # price tag above the buy button
        I.coin(cv, 310, SH - ry - 36, 0.42)
        cv.text(str(price), 345, SH - ry - 36, 18, fill="#b85a10", shadow=0, bold=0.8)
    return cv.image()


@asset("button/buyButton.png", pressed=False)
@asset("button/buyButton1.png", pressed=True)
def buy_button(pressed):
    return W.pill_button(112, 54, "购买", "orange", pressed=pressed, size=24)


@asset("button/nobuy.png")
def no_buy():
    """The chest's place in the game scene's shop: it is sold in the main menu only."""
    return W.pill_button(112, 54, "主菜单购买", "grey", size=18)


BADGES = {
    "xiaoguo/5p.png": ("得分+5%", "green"),
    "xiaoguo/10p.png": ("得分+10%", "blue"),
    "xiaoguo/15p.png": ("得分+15%", "purple"),
    "xiaoguo/20p.png": ("得分+20%", "red"),
    "xiaoguo/double.png": ("金币×2", "orange"),
}


def badge(text, family):
    w, h = 132, 40
    cv = C.Canvas(w, h, 3)
    bb = (0, 0, w, h)
    b = C.box(4, 4, w - 4, h - 6, 15)
    top, bottom, ink = P.BUTTON[family]
    cv.shadow(b, bb, dx=1, dy=2, sigma=1.5, opacity=0.35)
    cv.fill(C.offset(b, 1.8), P.INK, bb)
    cv.shaded(b, C.vertical(top, bottom, 4, h - 6), bb, bevel=5, gloss=0.5, dark=W.darker(bottom, 0.3))
    st = C.offset(C.polygon(C.star_points(20, h / 2 - 1, 10, 4.5)), 0.8)
    cv.fill(C.offset(st, 1.2), P.INK, bb)
    cv.shaded(st, P.GOLD, bb, bevel=2, gloss=0.7, dark=P.GOLD_DARK)
    cv.text(text, 74, h / 2 - 1, 19, fill=P.WHITE, outline=ink, stroke=2, shadow=0.25, bold=0.6)
    return cv.image()


def _register_badges():
    for path, (text, fam) in BADGES.items():
        asset(path, text=text, family=fam)(badge_maker)


def badge_maker(text, family):
    return badge(text, family)


_register_badges()
