"""Review sheets (not part of the pack): the contact sheet and the greyscale tile sheet.

The contact sheet opens with a few screens put together from the pack's
pictures at the places the game puts them, then shows every picture with its
path on a checkerboard (so transparency shows).
"""

import os
import random

from PIL import Image, ImageDraw

from . import core as C
from . import lang

SW, SH = 480, 854


class Pack:
    def __init__(self, root):
        self.root = root
        self.cache = {}

    def get(self, path):
        if path not in self.cache:
            self.cache[path] = Image.open(os.path.join(self.root, path)).convert("RGBA")
        return self.cache[path]

    def cell(self, sheet, x, y, w=100, h=100):
        return self.get(sheet).crop((x, y, x + w, y + h))


def place(dst, im, x, y, s=1.0, parent=None):
    """Draw a picture with its centre at (x, y) in design points (origin bottom-left).

    parent: (centre x, centre y, width, height) of a parent picture whose own
    coordinates (origin at its bottom-left) x and y are given in.
    """
    if parent is not None:
        px, py, pw, ph = parent
        x, y = px - pw / 2.0 + x, py - ph / 2.0 + y
    if s != 1.0:
        im = im.resize((max(1, round(im.width * s)), max(1, round(im.height * s))), Image.LANCZOS)
    dst.alpha_composite(im, (int(round(x - im.width / 2.0)), int(round(SH - y - im.height / 2.0))))


def number(dst, pk, value, strip, cw, ch, x, y, s, parent=None):
    """A number label: digit cells of a strip side by side, centred at (x, y)."""
    digits = str(value)
    img = Image.new("RGBA", (cw * len(digits), ch))
    for i, d in enumerate(digits):
        img.alpha_composite(pk.get(strip).crop((cw * int(d), 0, cw * int(d) + cw, ch)), (i * cw, 0))
    place(dst, img, x, y, s, parent)


def text(dst, s, x, y, size, fill=(255, 255, 255, 255), parent=None):
    if parent is not None:
        px, py, pw, ph = parent
        x, y = px - pw / 2.0 + x, py - ph / 2.0 + y
    f = C.font(size)
    ImageDraw.Draw(dst).text((x, SH - y), s, font=f, fill=fill, anchor="mm")


def tile(pk, code):
    return pk.get("UI/Expression1.png").crop((70 * (code % 5), 70 * (code // 5), 70 * (code % 5) + 70,
                                              70 * (code // 5) + 70))


def game_screen(pk, with_board=True, frozen=False, seed=7):
    dst = Image.new("RGBA", (SW, SH), (0, 0, 0, 255))
    place(dst, pk.get("UI/gamebroad.png"), 240, 427)
    rnd = random.Random(seed)
    if with_board:
        for c in range(8):
            height = rnd.randint(2, 7)
            for r in range(height):
                code = rnd.choice([0, 1, 2, 3, 4, 0, 1, 2, 3, 10, 13])
                code = code + 5 if frozen else code
                place(dst, tile(pk, code), 55 + 53 * c, 257 + 53 * r, 0.9)
            place(dst, tile(pk, rnd.choice([0, 1, 2, 3, 4]) + (5 if frozen else 0)), 55 + 53 * c, 196, 0.9)
    place(dst, pk.get("UI/xiaoyy.png"), 242.3, 195)
    place(dst, pk.get("UI/kuang.png"), 240, 423)
    if frozen:
        place(dst, pk.get("UI/iceKuang.png"), 240, 435.5)
    place(dst, pk.get("UI/bottom.png"), 240, 427)
    place(dst, pk.get("UI/JJJJ.png"), 240, 80)
    place(dst, pk.get("UI/musicKuang.png"), 440, 790)
    place(dst, pk.get("button/music.png"), 440, 760, 0.7)
    place(dst, pk.get("button/sound.png"), 440, 820, 0.7)
    place(dst, pk.get("button/back.png"), 55, 755, 0.8)
    for i, (bx, lx) in enumerate(((60, 145), (205, 290), (345, 430))):
        place(dst, pk.cell("button/buttond.png", 0, 100 * i), bx, 110, 0.9)
        place(dst, pk.get("UI/x.png"), bx + 50, 110)
        number(dst, pk, 10, "UI/small-yellow-font.png", 28, 49, lx, 110, 0.75)
    place(dst, pk.get("UI/JinBKuang.png"), 150, 35, 0.65)
    place(dst, pk.get("UI/JinB.png"), 65, 35, 0.75)
    number(dst, pk, 500, "UI/small-yellow-font.png", 28, 49, 145, 35, 0.75)
    place(dst, pk.get("UI/market.png"), 400, 45, 0.75)
    place(dst, pk.get("UI/ScoreKuang.png"), 240, 755, 0.7)
    number(dst, pk, 12300, "UI/small-yellow-font.png", 28, 49, 240, 755, 0.6)
    place(dst, pk.get("UI/maxScore.png"), 80, 815, 0.9)
    number(dst, pk, 45600, "UI/small-yellow-font.png", 28, 49, 200, 815, 0.75)
    return dst


def menu_screen(pk, guide=False):
    dst = Image.new("RGBA", (SW, SH), (0, 0, 0, 255))
    place(dst, pk.get("UI/480.png"), 240, 427)
    place(dst, pk.get("UI/personal.png"), 180, 780)
    panel = (180, 780, 340, 120)
    number(dst, pk, 500, "UI/small-yellow-font.png", 28, 49, 200, 22, 0.75, panel)
    text(dst, "name", 200, 75, 35, parent=panel)
    place(dst, pk.get("button/new-btn.png"), 245, 350)
    place(dst, pk.get("button/buneng.png"), 245, 230)
    place(dst, pk.get("button/shezhi.png"), 425, 57)
    place(dst, pk.get("UI/rank.png"), 430, 780)
    place(dst, pk.get("UI/market.png"), 60, 140)
    place(dst, pk.get("a/1.png"), 150, 550)
    if guide:
        place(dst, pk.get("UI/yingying1.png"), 240, 427)
        place(dst, pk.get("UI/dianjinewgame.png"), 70, 427)
        place(dst, pk.get("button/new-btn.png"), 245, 350)
        place(dst, pk.get("rightdown/1.png"), 120, 420)
    else:
        place(dst, pk.get("button/shezhitiao.png"), 210, 58)
        bar = (210, 58, 330, 100)
        place(dst, pk.get("button/music.png"), 60, 50, 0.75, bar)
        place(dst, pk.get("button/sound-off.png"), 130, 50, 0.75, bar)
        place(dst, pk.get("button/help.png"), 200, 50, 1, bar)
        place(dst, pk.get("button/guanyu.png"), 270, 50, 1, bar)
    return dst


def shop_screen(pk):
    dst = menu_screen(pk)
    place(dst, pk.get("UI/shangcheng.png"), 240, 427)
    shop = (240, 427, 480, 854)
    for y in (460, 365, 260, 170):
        place(dst, pk.get("button/buyButton.png"), 340, y, 1, shop)
    place(dst, pk.get("button/guanbi.png"), 400, 590, 1, shop)
    for y, v in ((381, 10), (286, 11), (191, 9)):
        number(dst, pk, v, "UI/numberbai.png", 28, 50, 92.5, y, 0.75, shop)
    place(dst, pk.get("xiaoguo/15p.png"), 195, 435, 1, shop)
    return dst


def result_screen(pk):
    dst = game_screen(pk, with_board=False)
    place(dst, pk.get("UI/yingying.png"), 240, 427)
    place(dst, pk.get("UI/fail.png"), 240, 427)
    panel = (240, 427, 380, 330)
    place(dst, pk.get("button/playAgain.png"), 105, 220, 1, panel)
    place(dst, pk.get("button/backMain.png"), 270, 220, 1, panel)
    place(dst, pk.get("button/weixinhaoyou.png"), 80, -50, 1, panel)
    place(dst, pk.get("button/pengyouquan.png"), 285, -50, 1, panel)
    place(dst, pk.get("UI/defen_wenzi.png"), 100, 130, 1, panel)
    place(dst, pk.get("UI/maxScore.png"), 100, 80, 1, panel)
    number(dst, pk, 12915, "UI/small-yellow-font.png", 28, 49, 250, 130, 0.9, panel)
    number(dst, pk, 45600, "UI/small-yellow-font.png", 28, 49, 250, 80, 0.9, panel)
    return dst


def quit_screen(pk):
    dst = game_screen(pk, frozen=True)
    place(dst, pk.get("UI/yingying.png"), 240, 427)
    place(dst, pk.get("UI/Qite.png"), 240, 427, 0.85)
    w, h = 500 * 0.85, 340 * 0.85
    panel = (240, 427, w, h)
    for img, x, y in (("button/Yes.png", 150, 65), ("button/No.png", 350, 65), ("button/isCun.png", 240, 180),
                      ("button/gou.png", 115, 185)):
        place(dst, pk.get(img), x * 0.85, y * 0.85, 0.85, panel)
    return dst


def rank_screen(pk):
    dst = menu_screen(pk)
    place(dst, pk.get("UI/rankBG.png"), 240, 395)
    bg = (240, 395, 440, 720)
    place(dst, pk.get("button/guanbi.png"), 385, 700, 1, bg)
    medals = ["UI/first.png", "UI/twoth.png", "UI/three.png"] + ["UI/lastthree.png"] * 7
    for p in range(1, 8):
        y = 130 + (860 - 77 * (p - 1)) - 400
        if y < 100:
            break
        row = Image.new("RGBA", (500, 100))
        row.alpha_composite(pk.get("UI/rankKuang.png"))
        med = pk.get(medals[p - 1])
        row.alpha_composite(med, (50 - 40, 50 - 40))
        if 4 <= p <= 9:
            d = pk.get("UI/numberbai.png").crop((28 * p, 0, 28 * p + 28, 49)).resize((21, 37), Image.LANCZOS)
            row.alpha_composite(d, (int(39.7), int(100 - 35.5 - 37)))
        f = C.font(30)
        dr = ImageDraw.Draw(row)
        dr.text((250, 30), lang.tr("玩家%d") % p, font=f, fill=(90, 51, 24, 255), anchor="mm")
        dr.text((250, 60), str(100000 - p * 7300), font=f, fill=(90, 51, 24, 255), anchor="mm")
        place(dst, row, 240, y, 0.75)
    place(dst, pk.get("UI/gerenRank.png"), 240, 115)
    panel = (240, 115, 420, 100)
    place(dst, pk.get("UI/lastthree.png"), 50, 50, 1, panel)
    place(dst, pk.get("UI/touxiang.png"), 140, 50, 1, panel)
    text(dst, "Jim", 280, 70, 30, parent=panel)
    text(dst, "45600", 280, 30, 30, parent=panel)
    text(dst, "5", 48, 48, 30, parent=panel)
    return dst


def guide_first_pop(pk):
    """Guide step 1: the board above the dark overlay, the hint and its pointer."""
    dst = game_screen(pk, with_board=False)
    place(dst, pk.get("UI/yingying1.png"), 240, 427)
    rnd = random.Random(5)
    for c in range(8):
        for r in range(5):
            place(dst, tile(pk, rnd.choice([0, 1, 2, 3])), 55 + 53 * c, 257 + 53 * r, 0.9)
    hint = pk.get("UI/dianjixiaochu.png")
    place(dst, hint, 380, 650)
    place(dst, pk.get("leftdown/1.png"), -60, 50, 1, (380, 650, hint.width, hint.height))
    return dst


def guide_air_strike(pk):
    """Guide step 4: the overlay over everything, the air-strike highlight, its hint and pointer."""
    dst = game_screen(pk)
    place(dst, pk.get("UI/yingying1.png"), 240, 427)
    place(dst, pk.cell("button/buttond.png", 200, 100), 205, 110, 0.9)
    place(dst, pk.get("UI/Airwenzi.png"), 240, 250)
    place(dst, pk.get("down/4.png"), 240, 180)
    return dst


def guide_bomb_target(pk):
    """Guide step 3: the bomb armed, its hint, and the pointer at the board."""
    dst = game_screen(pk)
    place(dst, pk.get("UI/yingying1.png"), 240, 427)
    place(dst, pk.cell("button/buttond.png", 300, 0), 60, 110, 0.9)
    place(dst, pk.get("UI/Bombwenzi.png"), 240, 650)
    place(dst, pk.get("down/2.png"), 240, 600)
    return dst


def guide_back(pk):
    """Guide step 6: back button, its hint and pointer, and the prop allowance note."""
    dst = game_screen(pk, frozen=True)
    place(dst, pk.get("UI/yingying1.png"), 240, 427)
    place(dst, pk.get("button/back.png"), 55, 755)
    place(dst, pk.get("UI/backwenzi.png"), 240, 600)
    place(dst, pk.get("leftup/1.png"), 100, 680)
    place(dst, pk.get("UI/daojvcishu.png"), 240, 450)
    return dst


def menu_dialogs(pk):
    """The overwrite prompt and the exit box over the main menu."""
    dst = menu_screen(pk)
    place(dst, pk.get("UI/tishikuang.png"), 240, 560)
    box = (240, 560, 380, 250)
    place(dst, pk.get("button/yyy1.png"), 120, 80, 1, box)
    place(dst, pk.get("button/eee1.png"), 260, 80, 1, box)
    place(dst, pk.get("UI/M_Qite.png"), 240, 250, 1.2)
    ex = (240, 250, 390 * 1.2, 220 * 1.2)
    for img, x in (("button/zaiwan.png", 120), ("button/yihui.png", 270)):
        place(dst, pk.get(img), x * 1.2, 65 * 1.2, 0.96, ex)
    return dst


def help_screen(pk):
    """The help box: the picture scrolled to its top inside the 480 x 600 view at (0, 125), the frame above."""
    dst = menu_screen(pk)
    view = pk.get("UI/help.png").crop((0, 0, 470, 600))
    content = Image.new("RGBA", (480, 600))
    content.alpha_composite(view, (5, 0))
    dst.alpha_composite(content, (0, SH - 125 - 600))
    place(dst, pk.get("UI/helpkuang.png"), 240, 427)
    place(dst, pk.get("button/guanbi.png"), 410, 600, 1, (240, 427, 480, 604))
    return dst


def about_screen(pk):
    dst = menu_screen(pk)
    place(dst, pk.get("UI/info.png"), 240, 427)
    place(dst, pk.get("button/guanbi.png"), 435, 680, 1, (240, 427, 480, 720))
    return dst


def name_entry(pk):
    """The name box over the result screen, with the edit field (200 x 50 at (240, 507))."""
    dst = result_screen(pk)
    place(dst, pk.get("UI/shurukuang.png"), 240, 427)
    box = (240, 427, 260, 320)
    field = pk.get("UI/tiao.png")
    nine = Image.new("RGBA", (200, 50))
    for (sx, dx, w) in ((0, 0, 20), (20, 20, 160), (40, 180, 20)):
        part = field.crop((sx, 0, sx + 20, 50)).resize((w, 50))
        nine.alpha_composite(part, (dx, 0))
    place(dst, nine, 240, 507)
    text(dst, lang.tr("请输入昵称: "), 240, 507, 22)
    place(dst, pk.get("button/yyy1.png"), 130, 80, 1, box)
    return dst


def loading_and_error(pk):
    dst = menu_screen(pk)
    place(dst, pk.get("UI/jiazaikuang.png"), 240, 560)
    place(dst, pk.get("UI/tiaozhuan1.png"), 240, 560, 0.35)
    place(dst, pk.get("UI/wangluo.png"), 240, 250)
    place(dst, pk.get("button/yyy1.png"), 170, 75, 1, (240, 250, 340, 220))
    return dst


def previews(pk):
    shots = [
        ("game screen", game_screen(pk)),
        ("frozen board", game_screen(pk, frozen=True, seed=3)),
        ("main menu", menu_screen(pk)),
        ("menu, first visit", menu_screen(pk, guide=True)),
        ("guide: first pop", guide_first_pop(pk)),
        ("guide: bomb target", guide_bomb_target(pk)),
        ("guide: air strike", guide_air_strike(pk)),
        ("guide: back", guide_back(pk)),
        ("shop", shop_screen(pk)),
        ("result", result_screen(pk)),
        ("quit prompt", quit_screen(pk)),
        ("rank board", rank_screen(pk)),
        ("overwrite prompt, exit box", menu_dialogs(pk)),
        ("help", help_screen(pk)),
        ("about", about_screen(pk)),
        ("name entry", name_entry(pk)),
        ("loading, network error", loading_and_error(pk)),
    ]
    return shots


def checker(w, h, step=10):
    img = Image.new("RGBA", (w, h), (205, 205, 215, 255))
    dr = ImageDraw.Draw(img)
    for y in range(0, h, step):
        for x in range((y // step % 2) * step, w, 2 * step):
            dr.rectangle((x, y, x + step - 1, y + step - 1), fill=(170, 170, 185, 255))
    return img


def contact_sheet(root):
    pk = Pack(root)
    pictures = []
    for base, _, files in os.walk(root):
        for name in files:
            if name.endswith(".png"):
                pictures.append(os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/"))
    pictures.sort()
    width = 1800
    label_font = C.font(14)
    head_font = C.font(22)
    # previews at half size in a row
    shots = previews(pk)
    pw, ph = SW // 2, SH // 2
    per_row = width // (pw + 10)
    rows = (len(shots) + per_row - 1) // per_row
    y = 50
    blocks = []
    for i, (name, img) in enumerate(shots):
        x = 10 + (i % per_row) * (pw + 10)
        yy = y + (i // per_row) * (ph + 34)
        blocks.append(("shot", name, img.resize((pw, ph), Image.LANCZOS), x, yy))
    y += rows * (ph + 34) + 40
    # every picture of the pack
    x = 10
    row_h = 0
    max_side = 240
    for path in pictures:
        img = pk.get(path)
        s = min(1.0, max_side / max(img.width, img.height))
        tw, th = max(1, round(img.width * s)), max(1, round(img.height * s))
        caption = "%s  %dx%d" % (path, img.width, img.height)
        cell_w = max(tw, int(ImageDraw.Draw(Image.new("L", (1, 1))).textlength(caption, font=label_font))) + 14
        if x + cell_w > width:
            x = 10
            y += row_h + 30
            row_h = 0
        blocks.append(("pic", path, (img if s == 1.0 else img.resize((tw, th), Image.LANCZOS)), x, y))
        x += cell_w
        row_h = max(row_h, th)
    height = y + row_h + 40
    sheet = Image.new("RGBA", (width, height), (40, 36, 60, 255))
    dr = ImageDraw.Draw(sheet)
    dr.text((10, 12), "Pobbly asset pack: screens put together from the pack, then every picture",
            font=head_font, fill=(255, 255, 255, 255))
    for kind, name, img, x, yy in blocks:
        if kind == "shot":
            sheet.alpha_composite(img, (x, yy))
            dr.text((x, yy + img.height + 4), name, font=label_font, fill=(255, 230, 160, 255))
        else:
            bg = checker(img.width, img.height)
            bg.alpha_composite(img)
            sheet.alpha_composite(bg, (x, yy))
            dr.text((x, yy + img.height + 3), "%s  %dx%d" % (name, pk.get(name).width, pk.get(name).height),
                    font=label_font, fill=(255, 255, 255, 255))
    return sheet.convert("RGB")


def greyscale_tiles(root):
    """The tile sheet at twice its size with each cell labelled, and a game screen, all in greyscale."""
    pk = Pack(root)
    sheet = pk.get("UI/Expression1.png")
    big = sheet.resize((sheet.width * 2, sheet.height * 2), Image.LANCZOS)
    shot = game_screen(pk)
    w = 60 + big.width + 30 + SW
    h = max(40 + big.height + 20, SH + 40)
    out = Image.new("RGBA", (w, h), (128, 128, 128, 255))
    out.alpha_composite(big, (50, 40))
    out.alpha_composite(shot, (50 + big.width + 30, 20))
    dr = ImageDraw.Draw(out)
    f = C.font(16)
    for k, name in enumerate(("green", "pink", "blue", "red", "yellow")):
        dr.text((50 + 140 * k + 70, 20), "%d %s" % (k, name), font=f, fill=(255, 255, 255, 255), anchor="mm")
    for r, name in enumerate(("plain", "frozen", "boxed", "both")):
        dr.text((25, 40 + 140 * r + 70), name, font=C.font(12), fill=(255, 255, 255, 255), anchor="mm")
    return out.convert("L")


def write_review(pack_root, out_dir, english_root=None):
    # 256 dithered colours keep the sheet small without banding the gradients
    def save_sheet(root, name):
        sheet = contact_sheet(root).quantize(colors=256, method=Image.Quantize.MEDIANCUT,
                                             dither=Image.Dither.FLOYDSTEINBERG)
        sheet.save(os.path.join(out_dir, name), "PNG", optimize=True)
    save_sheet(pack_root, "contact-sheet.png")
    if english_root:
        lang.set_language("en")
        try:
            save_sheet(english_root, "contact-sheet-en.png")
        finally:
            lang.set_language("zh")
    greyscale_tiles(pack_root).save(os.path.join(out_dir, "tiles-greyscale.png"), "PNG", optimize=True)
