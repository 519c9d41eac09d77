"""Drawing kernel of the asset generator.

Everything is drawn into a premultiplied-alpha float canvas at a supersampled
resolution and box-filtered down when saved. Shapes are signed distance
functions (negative inside, in output pixels), so edges, outlines, bevels and
glows all come from the same field. Coordinates are output pixels with the
origin at the top-left of the image and y growing downwards; the light of the
whole pack comes from the top-left.
"""

import math
from functools import lru_cache

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from gen import lang

FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

# Direction *towards* the light, in image coordinates (x right, y down, z out
# of the screen): top-left and in front.
LIGHT = np.array([-0.55, -0.7, 1.0])
LIGHT = LIGHT / math.sqrt(float(np.sum(LIGHT * LIGHT)))
HALF = LIGHT + np.array([0.0, 0.0, 1.0])
HALF = HALF / math.sqrt(float(np.sum(HALF * HALF)))

# The drawing works in double precision with element-wise operations only (no BLAS,
# no single-precision vector maths), so that a different processor rounds the same
# way and the pack comes out byte for byte the same.


def length(x, y):
    return np.sqrt(x * x + y * y)


def rgb(hex_or_tuple):
    """'#rrggbb' or (r, g, b) in 0..255 -> float array in 0..1."""
    if isinstance(hex_or_tuple, str):
        h = hex_or_tuple.lstrip("#")
        return np.array([int(h[i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float64) / 255.0
    return np.array(hex_or_tuple[:3], dtype=np.float64) / 255.0


def mix(a, b, t):
    a = rgb(a) if not isinstance(a, np.ndarray) else a
    b = rgb(b) if not isinstance(b, np.ndarray) else b
    return a + (b - a) * t


# --------------------------------------------------------------------------
# signed distance functions: each returns f(X, Y) -> distance in output pixels


def circle(cx, cy, r):
    return lambda X, Y: length(X - cx, Y - cy) - r


def ellipse(cx, cy, rx, ry):
    def f(X, Y):
        k = length((X - cx) / rx, (Y - cy) / ry)
        return (k - 1.0) * min(rx, ry)
    return f


def rrect(cx, cy, w, h, r):
    hw, hh = w / 2.0, h / 2.0
    r = min(r, hw, hh)

    def f(X, Y):
        qx = np.abs(X - cx) - hw + r
        qy = np.abs(Y - cy) - hh + r
        out = length(np.maximum(qx, 0), np.maximum(qy, 0))
        return out + np.minimum(np.maximum(qx, qy), 0) - r
    return f


def box(x0, y0, x1, y1, r=0):
    return rrect((x0 + x1) / 2.0, (y0 + y1) / 2.0, x1 - x0, y1 - y0, r)


def segment(x0, y0, x1, y1, r):
    def f(X, Y):
        px, py = X - x0, Y - y0
        bx, by = x1 - x0, y1 - y0
        bb = bx * bx + by * by
        h = np.clip((px * bx + py * by) / bb, 0, 1) if bb > 0 else 0
        return length(px - bx * h, py - by * h) - r
    return f


def polyline(points, r):
    segs = [segment(*points[i], *points[i + 1], r) for i in range(len(points) - 1)]
    return union(*segs)


def polygon(points):
    pts = [(float(x), float(y)) for x, y in points]

    def f(X, Y):
        d = None
        s = np.ones_like(X)
        n = len(pts)
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = X - ax, Y - ay
            ee = ex * ex + ey * ey
            h = np.clip((wx * ex + wy * ey) / ee, 0, 1)
            dx, dy = wx - ex * h, wy - ey * h
            dd = dx * dx + dy * dy
            d = dd if d is None else np.minimum(d, dd)
            c1 = Y >= ay
            c2 = Y < by
            c3 = ex * wy > ey * wx
            flip = (c1 & c2 & c3) | (~c1 & ~c2 & ~c3)
            s = np.where(flip, -s, s)
        return s * np.sqrt(d)
    return f


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def regular_points(cx, cy, r, n, rot=-90.0):
    return [(cx + r * math.cos(math.radians(rot + i * 360.0 / n)),
             cy + r * math.sin(math.radians(rot + i * 360.0 / n))) for i in range(n)]


def heart_points(cx, cy, size, n=96):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * size / 32.0, cy - (y + 2.5) * size / 32.0))
    return pts


def dot_grid(x0, y0, step, r, stagger=True):
    """Round dots every `step` pixels from (x0, y0); odd rows shifted half a step."""
    def f(X, Y):
        j = np.floor((Y - y0 + step / 2.0) / step)
        shift = (j % 2) * (step / 2.0) if stagger else 0.0
        dx = np.mod(X - x0 - shift + step / 2.0, step) - step / 2.0
        dy = np.mod(Y - y0 + step / 2.0, step) - step / 2.0
        return length(dx, dy) - r
    return f


def union(*fs):
    def f(X, Y):
        d = fs[0](X, Y)
        for g in fs[1:]:
            d = np.minimum(d, g(X, Y))
        return d
    return f


def subtract(a, b):
    return lambda X, Y: np.maximum(a(X, Y), -b(X, Y))


def intersect(a, b):
    return lambda X, Y: np.maximum(a(X, Y), b(X, Y))


def offset(a, r):
    """Grow (r > 0) or shrink (r < 0) a shape."""
    return lambda X, Y: a(X, Y) - r


def smooth_union(a, b, k):
    def f(X, Y):
        da, db = a(X, Y), b(X, Y)
        h = np.clip(0.5 + 0.5 * (db - da) / k, 0, 1)
        return db + (da - db) * h - k * h * (1 - h)
    return f


def rotate(a, cx, cy, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))

    def f(X, Y):
        x, y = X - cx, Y - cy
        return a(cx + c * x + s * y, cy - s * x + c * y)
    return f


def ring(a, width):
    """An outline of the given width centred on the edge of a shape."""
    return lambda X, Y: np.abs(a(X, Y)) - width / 2.0


# --------------------------------------------------------------------------
# paints: f(X, Y, d) -> (h, w, 3) colour array (or a constant colour)


def linear(c0, c1, x0, y0, x1, y1):
    c0, c1 = rgb(c0), rgb(c1)
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy

    def f(X, Y, d=None):
        t = np.clip(((X - x0) * dx + (Y - y0) * dy) / ll, 0, 1)[..., None]
        return c0 + (c1 - c0) * t
    return f


def vertical(c0, c1, y0, y1):
    return linear(c0, c1, 0, y0, 0, y1)


def radial(c0, c1, cx, cy, r):
    c0, c1 = rgb(c0), rgb(c1)

    def f(X, Y, d=None):
        t = np.clip(length(X - cx, Y - cy) / r, 0, 1)[..., None]
        return c0 + (c1 - c0) * t
    return f


def stops(colours, positions, x0, y0, x1, y1):
    cs = [rgb(c) for c in colours]
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy

    def f(X, Y, d=None):
        t = np.clip(((X - x0) * dx + (Y - y0) * dy) / ll, 0, 1)
        out = np.zeros(X.shape + (3,), dtype=np.float64)
        out[:] = cs[0]
        for i in range(len(cs) - 1):
            p0, p1 = positions[i], positions[i + 1]
            k = np.clip((t - p0) / max(p1 - p0, 1e-6), 0, 1)[..., None]
            seg = (t >= p0)[..., None]
            out = np.where(seg, cs[i] + (cs[i + 1] - cs[i]) * k, out)
        return out
    return f


def _box_blur_axis(a, r, axis):
    if r <= 0:
        return a
    n = a.shape[axis]
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float64)


def blur(a, sigma):
    """Approximate Gaussian blur (three box passes) of a 2-D or 3-D array."""
    if sigma <= 0:
        return a
    r = max(1, int(round(math.sqrt(12 * sigma * sigma / 3 + 1) / 2)))
    out = a.astype(np.float64)
    for _ in range(3):
        out = _box_blur_axis(out, r, 0)
        out = _box_blur_axis(out, r, 1)
    return out


@lru_cache(maxsize=64)
def font(size, index=0):
    return ImageFont.truetype(FONT_PATH, int(round(size)), index=index)


# Texts drawn with a room, as the picture being made placed them (text, size, box, room, fits):
# the generator checks that each keeps inside its room, in both languages.
PLACED = []
# No text is drawn smaller than this to fit its room; one that still does not fit is reported.
MIN_TEXT_SIZE = 11


class Canvas:
    """A supersampled, premultiplied RGBA drawing surface."""

    def __init__(self, w, h, ss=3, bg=None):
        self.w, self.h, self.ss = int(w), int(h), int(ss)
        self.buf = np.zeros((self.h * self.ss, self.w * self.ss, 4), dtype=np.float64)
        if bg is not None:
            self.buf[..., :3] = rgb(bg)
            self.buf[..., 3] = 1.0

    # ---- geometry helpers
    def _region(self, bbox):
        ss = self.ss
        if bbox is None:
            x0, y0, x1, y1 = 0, 0, self.w, self.h
        else:
            x0, y0, x1, y1 = bbox
        ix0 = max(0, int(math.floor(x0 * ss)))
        iy0 = max(0, int(math.floor(y0 * ss)))
        ix1 = min(self.w * ss, int(math.ceil(x1 * ss)))
        iy1 = min(self.h * ss, int(math.ceil(y1 * ss)))
        if ix1 <= ix0 or iy1 <= iy0:
            return None
        xs = (np.arange(ix0, ix1, dtype=np.float64) + 0.5) / ss
        ys = (np.arange(iy0, iy1, dtype=np.float64) + 0.5) / ss
        X, Y = np.meshgrid(xs, ys)
        return (slice(iy0, iy1), slice(ix0, ix1)), X, Y

    def coverage(self, d):
        return np.clip(0.5 - d * self.ss, 0.0, 1.0)

    # ---- compositing
    def over(self, sl, colour, alpha):
        """Composite a straight colour array (h, w, 3) with alpha (h, w) onto a slice."""
        alpha = np.clip(alpha, 0, 1).astype(np.float64)
        src = np.empty(alpha.shape + (4,), dtype=np.float64)
        src[..., :3] = colour * alpha[..., None]
        src[..., 3] = alpha
        dst = self.buf[sl]
        self.buf[sl] = src + dst * (1.0 - alpha[..., None])

    def fill(self, sdf, paint, bbox=None, opacity=1.0, feather=0.0):
        """Fill a shape with a colour or a paint function."""
        reg = self._region(bbox)
        if reg is None:
            return
        sl, X, Y = reg
        d = sdf(X, Y)
        if feather > 0:
            a = np.clip(0.5 - d / feather, 0, 1)
        else:
            a = self.coverage(d)
        a = a * opacity
        if not np.any(a > 0):
            return
        col = paint(X, Y, d) if callable(paint) else np.broadcast_to(rgb(paint), X.shape + (3,))
        self.over(sl, col, a)

    def shaded(self, sdf, base, bbox=None, bevel=8.0, light=1.0, gloss=0.55, shine=40.0,
               opacity=1.0, dark=None):
        """Fill a shape with a soft rounded relief lit from the top-left.

        The flat top keeps the base colour; slopes turned to the light lighten
        towards white, slopes turned away darken towards `dark` (by default the
        base at 55 %), and a specular spot adds the gloss.
        """
        reg = self._region(bbox)
        if reg is None:
            return
        sl, X, Y = reg
        d = sdf(X, Y)
        a = self.coverage(d) * opacity
        if not np.any(a > 0):
            return
        t = np.clip(-d / bevel, 0, 1)
        hgt = np.sqrt(1.0 - (1.0 - t) ** 2) * bevel
        step = 1.0 / self.ss
        gy, gx = np.gradient(hgt, step)
        norm = np.sqrt(gx * gx + gy * gy + 1.0)
        nx, ny, nz = -gx / norm, -gy / norm, 1.0 / norm
        diff = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
        specular = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, 1) ** shine
        col = paint_at(base, X, Y, d)
        lo = col * 0.55 if dark is None else np.broadcast_to(rgb(dark), col.shape)
        k = np.clip((diff - LIGHT[2]) * 1.6 * light, -1.0, 1.0)[..., None]
        shade = np.where(k < 0, col + (col - lo) * k, col + (1.0 - col) * k * 0.6)
        shade = shade + gloss * specular[..., None]
        self.over(sl, np.clip(shade, 0, 1), a)

    def shadow(self, sdf, bbox=None, dx=3.0, dy=4.0, sigma=3.0, colour="#1a1030", opacity=0.4):
        """Soft drop shadow of a shape, cast down-right (the light is top-left)."""
        if bbox is not None:
            m = 3 * sigma + 2
            bbox = (bbox[0] + dx - m, bbox[1] + dy - m, bbox[2] + dx + m, bbox[3] + dy + m)
        reg = self._region(bbox)
        if reg is None:
            return
        sl, X, Y = reg
        a = self.coverage(sdf(X - dx, Y - dy))
        a = blur(a, sigma * self.ss) * opacity
        self.over(sl, np.broadcast_to(rgb(colour), X.shape + (3,)), a)

    def glow(self, sdf, colour, bbox=None, sigma=6.0, opacity=0.8, grow=0.0):
        if bbox is not None:
            m = 3 * sigma + grow + 2
            bbox = (bbox[0] - m, bbox[1] - m, bbox[2] + m, bbox[3] + m)
        reg = self._region(bbox)
        if reg is None:
            return
        sl, X, Y = reg
        a = self.coverage(sdf(X, Y) - grow)
        a = blur(a, sigma * self.ss) * opacity
        self.over(sl, np.broadcast_to(rgb(colour), X.shape + (3,)), a)

    def inner_shadow(self, sdf, bbox=None, dx=2.0, dy=3.0, sigma=3.0, colour="#000000", opacity=0.35):
        """Shade just inside a shape's upper-left edge, as in a recess."""
        reg = self._region(bbox)
        if reg is None:
            return
        sl, X, Y = reg
        inside = self.coverage(sdf(X, Y))
        outside = 1.0 - self.coverage(sdf(X - dx, Y - dy))
        a = blur(outside, sigma * self.ss) * inside * opacity
        self.over(sl, np.broadcast_to(rgb(colour), X.shape + (3,)), a)

    def paint_mask(self, mask, paint, x0=0, y0=0, opacity=1.0):
        """Composite a supersampled alpha mask (array at canvas resolution) placed at pixel (x0, y0)."""
        ss = self.ss
        ix0, iy0 = int(round(x0 * ss)), int(round(y0 * ss))
        mh, mw = mask.shape
        cx0, cy0 = max(0, ix0), max(0, iy0)
        cx1, cy1 = min(self.w * ss, ix0 + mw), min(self.h * ss, iy0 + mh)
        if cx1 <= cx0 or cy1 <= cy0:
            return
        m = mask[cy0 - iy0:cy1 - iy0, cx0 - ix0:cx1 - ix0] * opacity
        xs = (np.arange(cx0, cx1, dtype=np.float64) + 0.5) / ss
        ys = (np.arange(cy0, cy1, dtype=np.float64) + 0.5) / ss
        X, Y = np.meshgrid(xs, ys)
        col = paint(X, Y, None) if callable(paint) else np.broadcast_to(rgb(paint), X.shape + (3,))
        self.over((slice(cy0, cy1), slice(cx0, cx1)), col, m)

    def paste(self, other, x, y, opacity=1.0):
        """Composite another canvas (same ss) with its top-left at output pixel (x, y)."""
        assert other.ss == self.ss
        ss = self.ss
        ix0, iy0 = int(round(x * ss)), int(round(y * ss))
        oh, ow = other.buf.shape[:2]
        cx0, cy0 = max(0, ix0), max(0, iy0)
        cx1, cy1 = min(self.w * ss, ix0 + ow), min(self.h * ss, iy0 + oh)
        if cx1 <= cx0 or cy1 <= cy0:
            return
        src = other.buf[cy0 - iy0:cy1 - iy0, cx0 - ix0:cx1 - ix0] * opacity
        dst = self.buf[cy0:cy1, cx0:cx1]
        self.buf[cy0:cy1, cx0:cx1] = src + dst * (1.0 - src[..., 3:4])

    def tint(self, colour, amount, desaturate=0.0, lighten=0.0):
        """Recolour everything drawn so far (keeps alpha)."""
        a = self.buf[..., 3:4]
        safe = np.where(a > 0, a, 1)
        c = self.buf[..., :3] / safe
        if desaturate:
            g = (c[..., 0] * 0.299 + c[..., 1] * 0.587 + c[..., 2] * 0.114)[..., None]
            c = c + (g - c) * desaturate
        if lighten:
            c = c + (1 - c) * lighten
        c = c + (rgb(colour) - c) * amount
        self.buf[..., :3] = np.clip(c, 0, 1) * a

    # ---- text
    def text_mask(self, text, size, stroke=0, index=0, spacing=0.2, bold=0.0, keep_size=False):
        """Alpha mask of a text block (at canvas resolution) and its size in output pixels.
        keep_size: a translation keeps the size (a room given to `text` sizes it instead)."""
        if lang.has_words(text):
            lang.note_words()
            if lang.language() != "zh":
                if keep_size:
                    text = lang.tr(text)
                else:
                    text, size = self._translated(text, size, spacing)
        return self._mask(text, size, stroke, index, spacing, bold)

    def _fit_room(self, text, cx, cy, size, room, stroke, index, spacing, bold):
        """The largest size up to `size` at which the text, centred at (cx, cy), keeps inside
        `room` (x0, y0, x1, y1) and the canvas; every such text is written down in PLACED."""
        x0, y0 = max(room[0], 0), max(room[1], 0)
        x1, y1 = min(room[2], self.w), min(room[3], self.h)
        while True:
            m = self.text_mask(text, size, stroke=stroke, index=index, spacing=spacing, bold=bold, keep_size=True)
            # The mask's 2 blank pixels a side are no text.
            tw, th = (m.shape[1] - 4) / self.ss, (m.shape[0] - 4) / self.ss
            box = (cx - tw / 2, cy - th / 2, cx + tw / 2, cy + th / 2)
            fits = box[0] >= x0 - 0.5 and box[1] >= y0 - 0.5 and box[2] <= x1 + 0.5 and box[3] <= y1 + 0.5
            if fits or size <= MIN_TEXT_SIZE:
                break
            size = max(MIN_TEXT_SIZE, size - 0.5)
        PLACED.append({"text": lang.tr(text), "size": size, "box": box, "room": (x0, y0, x1, y1), "fits": fits})
        return size

    def _translated(self, text, size, spacing):
        """The text in the pack's language, at a size that keeps it within the room of the
        original: as wide as the Chinese text, or as wide as a few of its characters for a
        short one, whichever is wider, and as tall."""
        own = self._mask(text, size, 0, 0, spacing, 0.0)
        words = lang.tr(text)
        out = self._mask(words, size, 0, 0, spacing, 0.0)
        room_w = max(own.shape[1], size * self.ss * 3.2)
        room_h = max(own.shape[0], size * self.ss * 1.4)
        shrink = min(1.0, room_w / out.shape[1], room_h / out.shape[0])
        return words, size * max(shrink, 0.45)

    def _mask(self, text, size, stroke, index, spacing, bold):
        ss = self.ss
        f = font(size * ss, index)
        sw = int(round((stroke + bold) * ss))
        tmp = Image.new("L", (8, 8))
        dr = ImageDraw.Draw(tmp)
        sp = int(round(size * ss * spacing))
        bb = dr.multiline_textbbox((0, 0), text, font=f, spacing=sp, align="center", stroke_width=sw)
        bb = (int(math.floor(bb[0])), int(math.floor(bb[1])), int(math.ceil(bb[2])), int(math.ceil(bb[3])))
        w, h = bb[2] - bb[0] + 4, bb[3] - bb[1] + 4
        img = Image.new("L", (w, h))
        ImageDraw.Draw(img).multiline_text((2 - bb[0], 2 - bb[1]), text, font=f, fill=255, spacing=sp,
                                           align="center", stroke_width=sw, stroke_fill=255)
        return np.asarray(img, dtype=np.float64) / 255.0

    def text(self, text, cx, cy, size, fill="#ffffff", outline=None, stroke=0.0, shadow=0.35,
             shadow_dx=1.5, shadow_dy=2.5, shadow_sigma=1.5, index=0, spacing=0.2, bold=0.0,
             gloss=0.0, outline2=None, stroke2=0.0, room=None):
        """Draw centred text with optional outline(s), soft shadow and top gloss. With a room
        (x0, y0, x1, y1: the bubble, ribbon, button or card it belongs in), the text in either
        language is drawn at the largest size up to `size` that keeps its outlined box in it."""
        ss = self.ss
        total = stroke + stroke2
        keep = room is not None
        if keep:
            size = self._fit_room(text, cx, cy, size, room, total, index, spacing, bold)
        m_fill = self.text_mask(text, size, stroke=0, index=index, spacing=spacing, bold=bold, keep_size=keep)
        pad = int(round(total * ss))
        m_out = (self.text_mask(text, size, stroke=stroke, index=index, spacing=spacing, bold=bold, keep_size=keep)
                 if stroke else None)
        m_out2 = (self.text_mask(text, size, stroke=total, index=index, spacing=spacing, bold=bold, keep_size=keep)
                  if stroke2 else None)
        big = m_out2 if m_out2 is not None else (m_out if m_out is not None else m_fill)
        H, W = big.shape

        def centred(m):
            h, w = m.shape
            out = np.zeros((H, W), dtype=np.float64)
            oy, ox = (H - h) // 2, (W - w) // 2
            out[oy:oy + h, ox:ox + w] = m
            return out
        m_fill = centred(m_fill)
        if m_out is not None:
            m_out = centred(m_out)
        x0 = cx - W / (2.0 * ss)
        y0 = cy - H / (2.0 * ss)
        if shadow:
            sm = blur(big, shadow_sigma * ss)
            self.paint_mask(sm, "#1a1030", x0 + shadow_dx, y0 + shadow_dy, opacity=shadow)
        if m_out2 is not None:
            self.paint_mask(m_out2, outline2, x0, y0)
        if m_out is not None:
            self.paint_mask(m_out, outline, x0, y0)
        self.paint_mask(m_fill, fill, x0, y0)
        if gloss:
            hh = m_fill.shape[0]
            g = np.linspace(1, 0, hh, dtype=np.float64)[:, None]
            g = np.where(g > 0.5, (g - 0.5) * 2, 0) * gloss
            self.paint_mask(m_fill * g, "#ffffff", x0, y0)
        del pad
        return W / ss, H / ss

    def common_size(self, texts, size, width, bold=0.0):
        """The size at which every one of the texts (in the pack's language) is at most `width`
        pixels wide, up to `size`: the lines of one block drawn alike."""
        while size > MIN_TEXT_SIZE:
            if all((self.text_mask(t, size, bold=bold, keep_size=True).shape[1] - 4) / self.ss <= width
                   for t in texts):
                return size
            size = max(MIN_TEXT_SIZE, size - 0.5)
        return size

    def text_size(self, text, size, index=0, spacing=0.2):
        m = self.text_mask(text, size, index=index, spacing=spacing)
        return m.shape[1] / self.ss, m.shape[0] / self.ss

    # ---- output
    def image(self):
        ss = self.ss
        b = self.buf.reshape(self.h, ss, self.w, ss, 4).mean(axis=(1, 3))
        a = b[..., 3:4]
        c = np.where(a > 1e-6, b[..., :3] / np.maximum(a, 1e-6), 0)
        out = np.concatenate([np.clip(c, 0, 1), np.clip(a, 0, 1)], axis=-1)
        arr = np.round(out * 255.0).astype(np.uint8)
        arr[arr[..., 3] == 0] = 0
        return Image.fromarray(arr, "RGBA")


def paint_at(paint, X, Y, d):
    if callable(paint):
        return paint(X, Y, d)
    return np.broadcast_to(rgb(paint), X.shape + (3,)).astype(np.float64)


def from_image(img, ss):
    """A canvas holding a PIL RGBA image, scaled up to the supersampled resolution."""
    c = Canvas(img.width, img.height, ss)
    big = img.convert("RGBA").resize((img.width * ss, img.height * ss), Image.BICUBIC)
    a = np.asarray(big, dtype=np.float64) / 255.0
    c.buf[..., :3] = a[..., :3] * a[..., 3:4]
    c.buf[..., 3] = a[..., 3]
    return c


def supersampled_image(cv):
    """The canvas at its supersampled resolution as a straight-alpha PIL image."""
    b = cv.buf
    a = b[..., 3:4]
    c = np.where(a > 1e-6, b[..., :3] / np.maximum(a, 1e-6), 0)
    out = np.concatenate([np.clip(c, 0, 1), np.clip(a, 0, 1)], axis=-1)
    return Image.fromarray(np.round(out * 255.0).astype(np.uint8), "RGBA")
