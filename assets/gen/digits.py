"""Digit strips: the digits 0 to 9 side by side in equal cells, for the number labels."""

from . import core as C
from . import palette as P
from .registry import asset

SS = 4


def strip(cell_w, cell_h, draw_h, size, fill, outline, stroke):
    """Ten cells of cell_w x cell_h; each digit centred in the top draw_h pixels of its cell."""
    cv = C.Canvas(cell_w * 10, cell_h, SS)
    for d in range(10):
        cell = C.Canvas(cell_w, cell_h, SS)
        cy = draw_h / 2.0
        paint = C.vertical(fill[0], fill[1], cy - size * 0.42, cy + size * 0.42)
        cell.text(str(d), cell_w / 2.0, cy, size, fill=paint, outline=outline, stroke=stroke, shadow=0.5,
                  shadow_dx=0.8, shadow_dy=1.6, shadow_sigma=0.8, bold=0.7, gloss=0.25)
        cv.paste(cell, d * cell_w, 0)
    return cv.image()


@asset("UI/small-yellow-font.png")
def yellow_digits():
    """Yellow digits, cells 28 x 49 (280 x 49)."""
    return strip(28, 49, 49, 36, P.DIGIT_YELLOW, "#5a2a00", 2.1)


@asset("UI/numberbai.png")
def white_digits():
    """White digits, cells 28 x 50 (280 x 50); the digits keep to the top 49 rows, so cells of 28 x 49 cut them whole."""
    return strip(28, 50, 49, 36, P.DIGIT_WHITE, "#22305e", 2.1)


@asset("UI/10.png")
def ten():
    """The place number 10 of the rank list, shown at scale 0.8 over the medal."""
    cv = C.Canvas(34, 26, SS)
    cv.text("10", 17, 13, 22, fill=C.vertical(*P.DIGIT_WHITE, 2, 24), outline="#22305e", stroke=1.8, shadow=0.4,
            shadow_dx=0.6, shadow_dy=1.0, shadow_sigma=0.6, bold=1.0)
    return cv.image()
