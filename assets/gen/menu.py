"""Pictures of the main menu: buttons, player panel, bird, settings bar, prompts, help and about."""

import os
import re

from . import core as C
from . import icons as I
from . import lang
from . import palette as P
from . import tiles as T
from . import widgets as W
from .registry import asset, local
from .screens import title_word

SS = 3


@asset("button/new-btn.png", pressed=False)
@asset("button/new-btn1.png", pressed=True)
def new_game(pressed):
    return W.pill_button(250, 92, "新游戏", "orange", pressed=pressed, size=40)


@asset("button/continue-btn.png", pressed=False)
@asset("button/continue-btn-pressed.png", pressed=True)
def continue_game(pressed):
    return W.pill_button(250, 92, "继续", "green", pressed=pressed, size=40)


@asset("button/buneng.png")
def continue_disabled():
    """The continue button while there is no saved game: grey, flat, with a lock."""
    img = W.pill_button(250, 92, "继续", "grey", size=40, keep_right=64)
    cv = C.from_image(img, SS)
    I.lock(cv, 206, 42, 0.62)
    return cv.image()


@asset("button/shezhi.png", pressed=False)
@asset("button/shezhi1.png", pressed=True)
def settings_button(pressed):
    return W.round_button(92, "purple", pressed=pressed, icon=lambda cv, x, y, s: I.gear(cv, x, y, s * 0.72),
                          icon_dy=-0.22, label="设置", label_size=17, label_dy=0.5)


@asset("UI/rank.png", pressed=False)
@asset("UI/rank1.png", pressed=True)
def rank_button(pressed):
    return W.round_button(92, "blue", pressed=pressed, icon=lambda cv, x, y, s: I.trophy(cv, x, y, s * 0.72),
                          icon_dy=-0.22, label="排行", label_size=17, label_dy=0.5)


@asset("UI/personal.png")
def player_panel():
    """Player panel (340 x 120): the name at (200, 75), the coin balance at (200, 22)."""
    w, h = 340, 120
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    body = C.box(6, 6, w - 6, h - 6, 26)
    cv.shadow(body, bb, dx=2, dy=4, sigma=4, opacity=0.45)
    cv.fill(C.offset(body, 2), P.INK, bb)
    cv.shaded(body, C.vertical("#6a5fe0", "#3a2f9a", 0, h), bb, bevel=8, gloss=0.4, dark="#201a5a")
    I.avatar(cv, 58, 60, 1.35)
    for ly, hh in ((75, 46), (22, 32)):
        _, y = local(0, ly, h)
        W.slot(cv, 112, y - hh / 2, w - 18, y + hh / 2, r=hh / 2, colour="#211a5e", depth=0.6)
    _, cy = local(0, 22, h)
    I.coin(cv, 120, cy, 0.62)
    return cv.image()


def _bird(wing_up):
    w, h = 84, 66
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    cx, cy = 40, 36
    body = C.ellipse(cx, cy, 25, 21)
    tail = C.offset(C.polygon([(cx - 20, cy - 2), (cx - 36, cy - 12), (cx - 33, cy + 4)]), 2)
    beak = C.offset(C.polygon([(cx + 22, cy - 6), (cx + 35, cy - 1), (cx + 22, cy + 3)]), 1.2)
    cv.shadow(C.union(body, tail), bb, dx=2, dy=3, sigma=2, opacity=0.35)
    cv.fill(C.offset(C.union(body, tail, beak), 1.6), P.INK, bb)
    cv.shaded(tail, "#ff8a3d", bb, bevel=3, gloss=0.3, dark="#b0481a")
    cv.shaded(beak, "#ffd43a", bb, bevel=2, gloss=0.5, dark="#c08000")
    cv.shaded(body, C.radial("#ffe0b0", "#ffa24a", cx - 6, cy - 10, 30), bb, bevel=8, gloss=0.4, dark="#c0601a")
    cv.fill(C.ellipse(cx + 4, cy + 9, 13, 8), "#fff2dc", bb, opacity=0.9)
    cv.fill(C.ellipse(cx + 11, cy - 6, 3.2, 3.8), P.INK, bb)
    cv.fill(C.circle(cx + 10, cy - 7.5, 1.2), P.WHITE, bb)
    cv.fill(C.ellipse(cx + 14, cy + 2, 3.5, 2.2), "#ff6f91", bb, opacity=0.5)
    if wing_up:
        wing = C.rotate(C.ellipse(cx - 6, cy - 16, 14, 8), cx - 2, cy - 8, -35)
    else:
        wing = C.rotate(C.ellipse(cx - 6, cy + 10, 14, 8), cx - 2, cy + 4, 30)
    cv.fill(C.offset(wing, 1.4), P.INK, bb)
    cv.shaded(wing, "#ff9a4a", bb, bevel=4, gloss=0.3, dark="#b0481a")
    return cv.image()


@asset("a/1.png", wing_up=True)
@asset("a/2.png", wing_up=False)
def bird(wing_up):
    return _bird(wing_up)


@asset("UI/tishikuang.png")
def overwrite_prompt():
    """Overwrite prompt (380 x 250): yes at (120, 80), no at (260, 80)."""
    w, h = 380, 250
    cv = C.Canvas(w, h, SS)
    W.card(cv, 6, 6, w - 6, h - 6, r=24, rim=10)
    _, y = local(0, 172, h)
    cv.text("已有存档，开始新游戏\n会覆盖原来的进度", w / 2, y, 24, fill=P.BROWN, shadow=0, bold=0.8, spacing=0.3)
    _, y2 = local(0, 125, h)
    cv.text("点“取消”继续上次的游戏", w / 2, y2, 17, fill="#8a5a30", shadow=0)
    return cv.image()


@asset("button/yyy1.png", pressed=False)
@asset("button/yyy2.png", pressed=True)
def ok_button(pressed):
    return W.pill_button(124, 62, "确定", "green", pressed=pressed, size=28)


@asset("button/eee1.png", pressed=False)
@asset("button/eee2.png", pressed=True)
def cancel_button(pressed):
    return W.pill_button(124, 62, "取消", "red", pressed=pressed, size=28)


@asset("button/shezhitiao.png")
def settings_bar():
    """Settings bar (330 x 100): music (60, 50), sound (130, 50), help (200, 50), about (270, 50)."""
    w, h = 330, 100
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    bar = C.box(6, 10, w - 6, h - 10, 36)
    cv.shadow(bar, bb, dx=2, dy=4, sigma=4, opacity=0.45)
    cv.fill(C.offset(bar, 2), P.INK, bb)
    cv.shaded(bar, C.vertical("#6a5fe0", "#3a2f9a", 10, h - 10), bb, bevel=8, gloss=0.4, dark="#201a5a")
    for x in (60, 130, 200, 270):
        sock = C.circle(x, 50, 31)
        cv.fill(sock, "#211a5e", bb, opacity=0.8)
        cv.inner_shadow(sock, bb, dx=1.5, dy=2.5, sigma=2.5, colour="#000000", opacity=0.5)
    return cv.image()


@asset("button/help.png", pressed=False)
@asset("button/help1.png", pressed=True)
def help_button(pressed):
    return W.round_button(66, "orange", pressed=pressed, label="帮助", label_size=19)


@asset("button/guanyu.png", pressed=False)
@asset("button/guanyu1.png", pressed=True)
def about_button(pressed):
    return W.round_button(66, "blue", pressed=pressed, label="关于", label_size=19)


@asset("button/guanbi.png")
def close_button():
    return W.round_button(72, "red", label="关闭", label_size=20)


@asset("UI/M_Qite.png")
def exit_box():
    """Exit box (390 x 220, shown at 1.2): stay at (120, 65), leave at (270, 65)."""
    w, h = 390, 220
    cv = C.Canvas(w, h, SS)
    W.card(cv, 6, 6, w - 6, h - 6, r=24, rim=10)
    _, y = local(0, 160, h)
    cv.text("真的要离开吗？", w / 2, y, 28, fill=P.BROWN, shadow=0, bold=1.0)
    _, y2 = local(0, 120, h)
    cv.text("方块朋友们会想你的~", w / 2, y2, 18, fill="#8a5a30", shadow=0)
    return cv.image()


@asset("button/zaiwan.png", pressed=False)
@asset("button/zaiwan1.png", pressed=True)
def stay_button(pressed):
    return W.pill_button(152, 64, "再玩一会", "green", pressed=pressed, size=25)


@asset("button/yihui.png", pressed=False)
@asset("button/yihui1.png", pressed=True)
def leave_button(pressed):
    return W.pill_button(152, 64, "下次再玩", "grey", pressed=pressed, size=25)


@asset("UI/helpkuang.png")
def help_frame():
    """Frame of the help box (480 x 604), open in the middle over the 480 x 600 scrolling view."""
    w, h = 480, 604
    cv = C.Canvas(w, h, SS)
    bb = (0, 0, w, h)
    outer = C.box(2, 2, w - 2, h - 2, 24)
    inner = C.box(14, 16, w - 14, h - 14, 16)
    rim = C.subtract(outer, inner)
    cv.shadow(rim, bb, dx=2, dy=4, sigma=4, opacity=0.4)
    cv.fill(C.subtract(C.offset(outer, 1.5), inner), P.INK, bb)
    cv.shaded(rim, C.vertical(W.lighter(P.RIM, 0.3), P.RIM, 0, h), bb, bevel=7, gloss=0.45, dark=P.RIM_DARK)
    cv.fill(C.ring(inner, 2.5), P.RIM_DARK, bb, opacity=0.7)
    W.ribbon(cv, w / 2, 27, 170, 44, "游戏帮助", "purple", size=26)  # its outline clear of the top edge
    return cv.image()


HELP_SECTIONS = [
    ("怎么玩", [
        "按住一组相连的同色方块（两个或更多），",
        "松开手指，它们就会一起消除。",
        "上方的方块会落下来填补空位。",
        "每隔几秒，底部会升起新的一行；",
        "方块堆到顶部时，游戏结束。",
        "木箱里的方块要消两次：第一次先拆箱。",
    ]),
    ("得分", [
        "一次消除 n 个方块，得 n×n×100 分：",
        "消得越多，分数涨得越快！",
        "一次消除4个以上会得到夸奖，",
        "5个以上还能赢得金币。",
        "累计消除超过80个方块进入超级模式，",
        "这段时间里得分翻倍！",
    ]),
    ("道具", [
        "炸弹：先点炸弹，再点一个方块，",
        "炸掉它周围3×3的方块。",
        "空袭：立即清除最高的8个方块。",
        "冰冻：方块停止上升6秒。",
        "每局游戏最多使用6次道具。",
    ]),
    ("商城与宝箱", [
        "金币可以在商城购买道具：",
        "冰冻150、炸弹300、空袭600金币。",
        "宝箱200金币，随机开出一种效果：",
        "下局最终得分加成5%~20%，",
        "或夸奖获得的金币翻倍。",
    ]),
]


@asset("UI/help.png")
def help_picture():
    """The scrolling help text (470 x 1420)."""
    w, h = 470, 1420
    cv = C.Canvas(w, h, 2)
    bb = (0, 0, w, h)
    cv.fill(C.box(-1, -1, w + 1, h + 1), C.vertical("#fffaf0", P.CREAM, 0, h), bb)
    # faint dots, as on the cards
    cv.fill(C.dot_grid(20, 30, 30, 3.0), P.CREAM_DARK, bb, opacity=0.35)
    y = 84     # clear of the frame's title ribbon when the view opens at the top
    cv.text("波比消消", w / 2, y, 40, fill=C.vertical("#ffb34d", "#e0501a", y - 20, y + 20), outline=P.WHITE,
            stroke=3, shadow=0.35, bold=1.5)
    y += 56
    # the five friends
    for i in range(5):
        tile = T.tile_icon(i, 64, ss=2)
        cv.paste(tile, w / 2 - 160 + i * 64, y - 32)
    y += 60
    for title, lines in HELP_SECTIONS:
        W.ribbon(cv, w / 2, y, 170, 40, title, "orange", size=24)
        y += 44
        if title == "道具":
            for k, (fam, icon) in enumerate((("red", I.bomb), ("blue", I.plane), ("teal", I.snowflake))):
                img = W.round_button(64, fam, icon=lambda c, x, yy, s, icon=icon: icon(c, x, yy, s * 0.9))
                sub = C.from_image(img, 2)
                cv.paste(sub, w / 2 - 110 + 80 * k, y - 4)
            y += 70
        if title == "商城与宝箱":
            sub = C.Canvas(140, 64, 2)
            I.coin(sub, 35, 32, 1.0)
            I.chest(sub, 100, 34, 1.0)
            cv.paste(sub, w / 2 - 70, y - 4)
            y += 70
        common = cv.common_size(lines, 21, w - 56)  # a section's lines drawn alike
        for line in lines:
            cv.text(line, w / 2, y + 8, common, fill=P.BROWN, shadow=0, room=(28, y - 12, w - 28, y + 28))
            y += 34
        y += 36
    cv.text("祝你玩得开心！", w / 2, min(y + 10, h - 40), 26, fill="#e0501a", shadow=0, bold=1.0)
    return cv.image().convert("RGB")


def program_version():
    """The program's version, as the build gives it to `pobbly --version`: project(... VERSION x)
    in the top CMakeLists.txt."""
    top = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "CMakeLists.txt")
    with open(top, encoding="utf-8") as f:
        m = re.search(r"^project\(\s*pobbly\s+VERSION\s+([0-9][0-9.]*)", f.read(), re.M)
    if not m:
        raise ValueError("no project(pobbly VERSION ...) in " + top)
    return m.group(1)


@asset("UI/info.png")
def about_box():
    """About box (480 x 720): the close button sits at (435, 680) near its top-right corner."""
    w, h = 480, 720
    cv = C.Canvas(w, h, 2)
    W.card(cv, 14, 12, w - 14, h - 12, r=28, rim=12)
    W.ribbon(cv, w / 2, 28, 170, 46, "关于", "purple", size=28)
    title_word(cv, w / 2, 130, 74)
    cv.text("波比消消", w / 2, 205, 32, fill=C.vertical("#ffb34d", "#e0501a", 190, 220), outline=P.WHITE, stroke=2.5,
            shadow=0.3, bold=1.2)
    for i in range(5):
        tile = T.tile_icon(i, 56, ss=2)
        cv.paste(tile, w / 2 - 140 + i * 56, 240)
    lines = [
        (lang.VERSION_WORD + " " + program_version(), 24, P.BROWN),
        ("", 10, P.BROWN),
        ("一款轻松欢乐的消除小游戏。", 22, P.BROWN),
        ("点按相连的同色方块消除它们，", 22, P.BROWN),
        ("别让方块堆到顶部！", 22, P.BROWN),
        ("", 10, P.BROWN),
        ("画面、音乐与音效", 20, "#8a5a30"),
        ("全部由程序绘制与合成。", 20, "#8a5a30"),
        ("", 10, P.BROWN),
        ("Pobbly 制作组 出品", 22, "#e0501a"),
    ]
    # The lines of a block (between the blank ones) share one size: the largest at which all fit.
    room_w = w - 72
    sizes, block = [], []
    for text, size, _ in lines + [("", 0, None)]:
        if text:
            block.append((text, size))
            continue
        if block:
            common = cv.common_size([t for t, _ in block], min(s for _, s in block), room_w, bold=0.5)
            sizes += [min(s, common) for _, s in block]
            block = []
        sizes.append(size)
    y = 340
    for (text, size, col), drawn in zip(lines, sizes):
        if text:
            cv.text(text, w / 2, y, drawn, fill=col, shadow=0, bold=0.5, room=(36, y - size, w - 36, y + size))
        y += size + 16
    return cv.image()
