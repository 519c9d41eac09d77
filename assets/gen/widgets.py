"""Buttons, cards, badges and display lettering shared by all screens."""

from . import core as C
from . import palette as P

SS = 3


def darker(hexc, k):
    c = C.rgb(hexc) * (1.0 - k)
    return tuple(int(round(v * 255)) for v in c)


def lighter(hexc, k):
    c = C.rgb(hexc)
    c = c + (1.0 - c) * k
    return tuple(int(round(v * 255)) for v in c)


def fit_size(cv, text, max_w, max_h, start):
    size = start
    while size > 8:
        w, h = cv.text_size(text, size)
        if w <= max_w and h <= max_h:
            return size
        size -= 1
    return size


def candy(cv, sdf, bbox, family, pressed=False, bevel=None, outline_w=2.0):
    """The candy body shared by every button: outline, gradient, relief and gloss."""
    top, bottom, ink = P.BUTTON[family]
    x0, y0, x1, y1 = bbox
    if pressed:
        top, bottom = darker(top, 0.14), darker(bottom, 0.14)
    h = y1 - y0
    bevel = bevel if bevel is not None else max(4.0, min(h, x1 - x0) * 0.16)
    cv.fill(C.offset(sdf, outline_w), darker(ink, 0.15) if not pressed else darker(ink, 0.3), bbox_grow(bbox, 4))
    cv.shaded(sdf, C.vertical(top, bottom, y0, y1), bbox_grow(bbox, 2), bevel=bevel, gloss=0.35, shine=30,
              dark=darker(bottom, 0.35))
    gloss = C.intersect(C.offset(sdf, -max(2.0, h * 0.08)),
                        C.box(x0 - 5, y0 - 5, x1 + 5, y0 + h * 0.47, 0))
    cv.fill(gloss, C.vertical("#ffffff", lighter(top, 0.5), y0, y0 + h * 0.5), bbox,
            opacity=0.33 if not pressed else 0.18)


def bbox_grow(b, m):
    return (b[0] - m, b[1] - m, b[2] + m, b[3] + m)


def pill_button(w, h, label, family="orange", pressed=False, size=None, icon=None, icon_w=0,
                radius=None, label_dx=0.0, keep_right=0.0):
    """A rounded-rectangle button of w x h pixels with a Chinese label (and an optional icon).

    The pressed picture is darker and its face sits 3 pixels lower, on a
    shorter drop, as if pushed in.
    """
    cv = C.Canvas(w, h, SS)
    m = 3.0
    drop = 5.0
    sh = 0 if not pressed else 3.0
    x0, y0, x1, y1 = m, m + sh, w - m, h - m - drop + sh
    r = radius if radius is not None else (y1 - y0) * 0.42
    body = C.box(x0, y0, x1, y1, r)
    base = C.box(x0, y0 + drop - sh, x1, y1 + drop - sh, r)
    cv.shadow(base, (x0, y0, x1, y1 + drop), dx=0, dy=1.5, sigma=2.0, opacity=0.35)
    ink = P.BUTTON[family][2]
    cv.fill(C.offset(base, 2.0), darker(ink, 0.25), (0, 0, w, h))
    cv.fill(base, darker(P.BUTTON[family][1], 0.35), (0, 0, w, h))
    candy(cv, body, (x0, y0, x1, y1), family, pressed)
    if label:
        avail_w = (x1 - x0) - 2 * r * 0.5 - icon_w
        avail_h = (y1 - y0) * 0.62
        fs = size or fit_size(cv, label, avail_w, avail_h, int((y1 - y0) * 0.58))
        # The label's room: the face between the rounded ends, right of the icon and left of
        # keep_right pixels kept free (the disabled button's lock); centred in it.
        room = (x0 + r * 0.35 + icon_w, y0 + 2, x1 - r * 0.35 - keep_right, y1 - 2)
        cx = (x0 + x1) / 2 + icon_w / 2 + label_dx - keep_right / 2
        cy = (y0 + y1) / 2
        cv.text(label, cx, cy, fs, fill=P.WHITE, outline=ink, stroke=max(1.5, fs * 0.09),
                shadow=0.3, bold=fs * 0.03, room=room)
    if icon:
        icon(cv, x0 + r * 0.5 + icon_w / 2 + 2, (y0 + y1) / 2, (y1 - y0) / 60.0)
    return cv.image()


def round_button(size, family="orange", pressed=False, label=None, label_size=None, icon=None,
                 icon_dy=0.0, label_dy=0.0, disabled_slash=False):
    """A round button: an icon, a label, or both (icon above, label below)."""
    cv = C.Canvas(size, size, SS)
    m = 3.0
    drop = 4.0
    sh = 0 if not pressed else 2.5
    r = (size - 2 * m - drop) / 2.0
    cx, cy = size / 2.0, m + r + sh
    body = C.circle(cx, cy, r)
    base = C.circle(cx, cy + drop - sh, r)
    ink = P.BUTTON[family][2]
    cv.shadow(base, (0, 0, size, size), dx=0, dy=1.5, sigma=2.0, opacity=0.35)
    cv.fill(C.offset(base, 2.0), darker(ink, 0.25), (0, 0, size, size))
    cv.fill(base, darker(P.BUTTON[family][1], 0.35), (0, 0, size, size))
    candy(cv, body, (cx - r, cy - r, cx + r, cy + r), family, pressed)
    if icon:
        icon(cv, cx, cy + icon_dy * r, r / 30.0)
    if label:
        fs = label_size or int(r * 0.62)
        cv.text(label, cx, cy + label_dy * r, fs, fill=P.WHITE, outline=ink, stroke=max(1.4, fs * 0.1),
                shadow=0.3, bold=fs * 0.03)
    if disabled_slash:
        sl = C.segment(cx - r * 0.62, cy + r * 0.62, cx + r * 0.62, cy - r * 0.62, r * 0.09)
        cv.fill(C.offset(sl, 2.0), P.WHITE, (0, 0, size, size))
        cv.fill(sl, "#e23c3c", (0, 0, size, size))
    return cv.image()


def card(cv, x0, y0, x1, y1, r=22, rim=9, fill=P.CREAM, rim_colour=P.RIM, rim_dark=P.RIM_DARK,
         shadow=True, pattern=True, seed=1):
    """A warm cream card with a bevelled orange rim: the base of every dialog."""
    outer = C.box(x0, y0, x1, y1, r)
    inner = C.box(x0 + rim, y0 + rim, x1 - rim, y1 - rim, max(2, r - rim * 0.7))
    bb = (x0 - 2, y0 - 2, x1 + 2, y1 + 2)
    if shadow:
        cv.shadow(outer, bb, dx=3, dy=6, sigma=5, opacity=0.45)
    cv.fill(C.offset(outer, 2.0), P.INK, bbox_grow(bb, 3))
    cv.shaded(C.subtract(outer, inner), C.vertical(lighter(rim_colour, 0.25), rim_colour, y0, y1), bb,
              bevel=rim * 0.7, gloss=0.45, shine=26, dark=rim_dark)
    cv.fill(inner, C.vertical(lighter(fill, 0.35), fill, y0, y1), bb)
    if pattern:
        # faint polka dots give the cream some texture
        dots = C.dot_grid(x0 + rim + 12, y0 + rim + 12, 26, 3.2)
        cv.fill(C.intersect(dots, C.offset(inner, -6)), P.CREAM_DARK, bb, opacity=0.45)
    cv.inner_shadow(inner, bb, dx=2, dy=3, sigma=3, colour=rim_dark, opacity=0.35)
    return inner


def slot(cv, x0, y0, x1, y1, r=12, colour=P.CREAM_DARK, opacity=1.0, depth=0.35):
    """A recessed slot on a card."""
    s = C.box(x0, y0, x1, y1, r)
    cv.fill(s, colour, bbox_grow((x0, y0, x1, y1), 2), opacity=opacity)
    cv.inner_shadow(s, bbox_grow((x0, y0, x1, y1), 2), dx=1.5, dy=2.5, sigma=2.5, colour="#7a4a20",
                    opacity=depth)
    cv.fill(C.ring(s, 1.0), "#ffffff", bbox_grow((x0, y0, x1, y1), 2), opacity=0.5)
    return s


def ribbon(cv, cx, cy, w, h, text, family="orange", size=None):
    """A title ribbon with folded ends."""
    top, bottom, ink = P.BUTTON[family]
    x0, x1 = cx - w / 2, cx + w / 2
    y0, y1 = cy - h / 2, cy + h / 2
    bb = (x0 - 30, y0 - 6, x1 + 30, y1 + 16)
    for sx in (-1, 1):
        ex = cx + sx * (w / 2 + 8)
        tail = C.polygon([(ex - 22 * sx, y0 + 10), (ex + 22 * sx, y0 + 10), (ex + 10 * sx, (y0 + y1) / 2 + 5),
                          (ex + 22 * sx, y1 + 10), (ex - 22 * sx, y1 + 10)])
        cv.fill(C.offset(tail, 1.6), P.INK, bb)
        cv.fill(tail, darker(bottom, 0.3), bb)
    band = C.box(x0, y0, x1, y1, 8)
    cv.shadow(band, bb, dx=2, dy=4, sigma=3, opacity=0.35)
    cv.fill(C.offset(band, 2), P.INK, bb)
    cv.shaded(band, C.vertical(top, bottom, y0, y1), bb, bevel=6, gloss=0.4, dark=darker(bottom, 0.3))
    fs = size or fit_size(cv, text, w - 24, h * 0.7, int(h * 0.62))
    cv.text(text, cx, cy, fs, fill=P.WHITE, outline=ink, stroke=max(1.5, fs * 0.09), shadow=0.25,
            bold=fs * 0.03, room=(x0 + 8, y0 + 2, x1 - 8, y1 - 2))


def lettering(w, h, text, size, fill=("#fff7b0", "#ffb020"), outline="#7a2e00", stroke=None,
              outline2=P.WHITE, stroke2=None, shadow=0.45, ss=SS, bold=None, spacing=0.15, cy=None,
              decorate=None):
    """Bold display lettering (praise, countdown, notices): gradient face, two outlines, shadow."""
    cv = C.Canvas(w, h, ss)
    if decorate:
        decorate(cv)
    stroke = stroke if stroke is not None else size * 0.1
    stroke2 = stroke2 if stroke2 is not None else size * 0.07
    cy = h / 2.0 if cy is None else cy
    tw, th = cv.text_size(text, size, spacing=spacing)
    paint = C.vertical(fill[0], fill[1], cy - th / 2, cy + th / 2) if isinstance(fill, tuple) else fill
    cv.text(text, w / 2.0, cy, size, fill=paint, outline=outline, stroke=stroke, outline2=outline2,
            stroke2=stroke2, shadow=shadow, shadow_dx=2, shadow_dy=4, shadow_sigma=2.5,
            bold=bold if bold is not None else size * 0.04, spacing=spacing, gloss=0.35)
    return cv


def bubble(w, h, text, size=None, family="orange", text_cy=None, extra=None):
    """A hint bubble of the first-play guide: cream card with dark lettering.

    text_cy puts the text's middle at that pixel row (default: the middle);
    extra(cv) draws more on the bubble.
    """
    cv = C.Canvas(w, h, SS)
    m = 6
    x0, y0, x1, y1 = m, m, w - m, h - m - 4
    body = C.box(x0, y0, x1, y1, 18)
    bb = (0, 0, w, h)
    cv.shadow(body, bb, dx=2, dy=4, sigma=3, opacity=0.4)
    top, bottom, ink = P.BUTTON[family]
    cv.fill(C.offset(body, 3.5), C.vertical(top, bottom, y0, y1), bb)
    cv.fill(C.ring(C.offset(body, 3.5), 1.4), P.INK, bb)
    cv.fill(body, C.vertical("#fffdf5", P.CREAM, y0, y1), bb)
    cv.inner_shadow(body, bb, dx=1.5, dy=2, sigma=2, colour=P.RIM_DARK, opacity=0.3)
    fs = size or fit_size(cv, text, (x1 - x0) - 22, (y1 - y0) - 14, 30)
    cy = (y0 + y1) / 2 if text_cy is None else text_cy
    cv.text(text, (x0 + x1) / 2, cy, fs, fill=P.BROWN, shadow=0, bold=fs * 0.035, spacing=0.25,
            room=(x0 + 8, y0 + 6, x1 - 8, y1 - 6))
    if extra:
        extra(cv)
    return cv.image()

