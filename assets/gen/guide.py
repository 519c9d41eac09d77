"""The first-play guide: hint bubbles with their instruction, and the animated pointing hands."""

import math

from PIL import Image

from . import core as C
from . import icons as I
from . import tiles as T
from . import widgets as W
from .registry import asset

HINTS = {
    # path: (width, height, text, font size)
    "UI/dianjixiaochu.png": (196, 104, "点击相连的\n同色方块\n消除它们", 22),
    "UI/dianjiBomb.png": (220, 74, "点击炸弹道具", 26),
    "UI/Icewenzi.png": (360, 84, "点击冰冻\n方块6秒内停止上升", 25),
    "UI/backwenzi.png": (340, 74, "点击返回，回到主菜单", 25),
    "UI/daojvcishu.png": (400, 110, "每局游戏最多使用6次道具\n教学中的道具免费使用", 24),
    "UI/shezhiwenzi.png": (400, 84, "点击设置\n可以开关音乐和音效", 25),
}


def _register_hints():
    for path, (w, h, text, size) in HINTS.items():
        asset(path, w=w, h=h, text=text, size=size)(hint)


def hint(w, h, text, size):
    return W.bubble(w, h, text, size=size)


_register_hints()


def _top_line_hint(w, h, text, size, icon):
    """A hint whose words keep to its top line: the guide's pointer sits under its middle.

    The prop's icon fills the two lower corners.
    """
    def corners(cv):
        for x in (34, w - 34):
            icon(cv, x, h - 30, 0.55)
    return W.bubble(w, h, text, size=size, text_cy=28, extra=corners)


@asset("UI/Bombwenzi.png")
def hint_bomb_target():
    """At (240, 650), while the pointer stands at (240, 600) pointing at the board."""
    return _top_line_hint(420, 96, "再点任意方块，炸掉它周围3×3的方块", 22, I.bomb)


@asset("UI/Airwenzi.png")
def hint_air_strike():
    """At (240, 250), while the pointer stands at (240, 180) pointing at the air-strike button."""
    return _top_line_hint(400, 96, "点击空袭，清除最高的8个方块", 24, I.plane)


@asset("UI/dianjinewgame.png")
def hint_new_game():
    """The menu's first hint at (70, 427): tall and narrow; the pointer at (120, 420) covers its lower right,
    so the words keep to the top and a tile friend fills the bottom left."""
    w, h = 124, 250

    def friend(cv):
        t = T.tile_icon(0, 56, ss=cv.ss)
        cv.paste(t, 14, 172)
    return W.bubble(w, h, "点这里\n开始游戏！", size=24, text_cy=50, extra=friend)

# Pointer sets, named after where the hand points, as a turn of the upward hand (degrees, counter-clockwise).
POINTERS = {"rightdown": 225, "leftdown": 135, "down": 180, "leftup": 45}
TAP = [0, 3, 6, 8, 5, 2]          # how far the hand has moved towards its target, frames 1 to 6
SS = 4


FRAME = 120


def _hand_image():
    cv = C.Canvas(FRAME, FRAME, SS)
    # the fingertip lands 44 points above the frame's middle
    I.hand(cv, FRAME / 2 + 6 * 1.4, FRAME / 2 - 44 + 32 * 1.4, 1.4)
    return C.supersampled_image(cv)


def pointer(turn, frame):
    """Frame 1..6 of a pointing hand (120 x 120): it taps towards its target and a ripple rings out."""
    c = FRAME / 2
    big = _hand_image().rotate(turn, resample=Image.BICUBIC, center=(c * SS, c * SS))
    a = math.radians(turn)
    # the upward direction (0, -1) turned counter-clockwise on screen
    dx, dy = -math.sin(a), -math.cos(a)
    t = TAP[frame - 1]
    canvas = C.Canvas(FRAME, FRAME, SS)
    tip = (c + dx * (44 + t), c + dy * (44 + t))
    if frame >= 4:
        r = 9 + (frame - 4) * 6
        ring = C.ring(C.circle(tip[0], tip[1], r), 2.4)
        canvas.fill(ring, "#fff6a0", (0, 0, FRAME, FRAME), opacity=1.0 - (frame - 4) * 0.3)
    layer = Image.new("RGBA", big.size)
    layer.alpha_composite(big, (int(round(dx * t * SS)), int(round(dy * t * SS))))
    small = layer.reduce(SS)
    base = canvas.image()
    base.alpha_composite(small)
    return base


def _register_pointers():
    for name, turn in POINTERS.items():
        for frame in range(1, 7):
            asset("%s/%d.png" % (name, frame), turn=turn, frame=frame)(pointer)


_register_pointers()
