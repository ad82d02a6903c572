"""Small supersampled 2D drawing kit used by the texture generator.

Everything is drawn into a premultiplied float RGBA buffer at `ss` times the
final size, then box-filtered down, which gives clean anti-aliased edges.
Coordinates passed to the helpers are always in final pixels (UI units).
"""
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_BOLD = FONT_DIR + "DejaVuSans-Bold.ttf"
FONT_COND_BOLD = FONT_DIR + "DejaVuSansCondensed-Bold.ttf"

_font_cache = {}


def font(size_px, path=FONT_BOLD):
    key = (path, int(round(size_px)))
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(path, key[1])
    return _font_cache[key]


def rgb(c):
    """(r,g,b[,a]) 0..255 -> float array of 4 in 0..1."""
    c = list(c)
    if len(c) == 3:
        c.append(255)
    return np.array(c, np.float32) / 255.0


def mix(c0, c1, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c0, c1))


def lighten(c, t):
    return mix(c[:3], (255, 255, 255), t)


def darken(c, t):
    return mix(c[:3], (0, 0, 0), t)


def luminance(c):
    def lin(v):
        v = v / 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = c[:3]
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


class Canvas:
    def __init__(self, w, h, ss=4):
        self.w, self.h, self.ss = int(w), int(h), ss
        self.W, self.H = self.w * ss, self.h * ss
        self.px = np.zeros((self.H, self.W, 4), np.float32)
        ys, xs = np.mgrid[0:self.H, 0:self.W].astype(np.float32)
        # pixel-centre coordinates in final units
        self.X = (xs + 0.5) / ss
        self.Y = (ys + 0.5) / ss

    # ---------------------------------------------------------------- masks
    def _new(self):
        m = Image.new("L", (self.W, self.H), 0)
        return m, ImageDraw.Draw(m)

    @staticmethod
    def _arr(img):
        return np.asarray(img, np.float32) / 255.0

    def circle(self, cx, cy, r):
        d = np.hypot(self.X - cx, self.Y - cy)
        return np.clip((r - d) * self.ss + 0.5, 0, 1)

    def ellipse(self, cx, cy, rx, ry, angle=0.0):
        ca, sa = math.cos(angle), math.sin(angle)
        dx, dy = self.X - cx, self.Y - cy
        u = (dx * ca + dy * sa) / rx
        v = (-dx * sa + dy * ca) / ry
        d = np.sqrt(u * u + v * v)
        # approximate distance in pixels using the smaller radius
        return np.clip((1 - d) * min(rx, ry) * self.ss + 0.5, 0, 1)

    def ring(self, cx, cy, r_out, r_in):
        return self.circle(cx, cy, r_out) * (1 - self.circle(cx, cy, r_in))

    def rrect(self, x0, y0, x1, y1, r):
        """Rounded rectangle by signed distance (exact anti-aliasing)."""
        r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
        qx = np.abs(self.X - cx) - hx
        qy = np.abs(self.Y - cy) - hy
        outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
        inside = np.minimum(np.maximum(qx, qy), 0)
        d = outside + inside - r
        return np.clip(-d * self.ss + 0.5, 0, 1)

    def poly(self, pts):
        m, d = self._new()
        s = self.ss
        d.polygon([(x * s, y * s) for x, y in pts], fill=255)
        return self._arr(m)

    def line(self, pts, width, round_caps=True):
        m, d = self._new()
        s = self.ss
        sp = [(x * s, y * s) for x, y in pts]
        d.line(sp, fill=255, width=int(round(width * s)), joint="curve")
        if round_caps:
            rr = width * s / 2
            for (x, y) in sp:
                d.ellipse((x - rr, y - rr, x + rr, y + rr), fill=255)
        return self._arr(m)

    def arc(self, cx, cy, r, width, a0, a1, caps=True):
        """Arc from angle a0 to a1 (degrees, 0 = right, clockwise on screen)."""
        n = max(8, int(abs(a1 - a0) / 3))
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
        return self.line(pts, width, caps)

    def text(self, s, cx, cy, size, stroke=0, path=FONT_BOLD, anchor="mm"):
        m, d = self._new()
        f = font(size * self.ss, path)
        d.text((cx * self.ss, cy * self.ss), s, font=f, fill=255, anchor=anchor,
               stroke_width=int(round(stroke * self.ss)), stroke_fill=255)
        return self._arr(m)

    def star(self, cx, cy, r_out, r_in, n=5, rot=-90.0, round_r=0.0):
        pts = []
        for i in range(2 * n):
            r = r_out if i % 2 == 0 else r_in
            a = math.radians(rot + 180.0 * i / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        m = self.poly(pts)
        if round_r > 0:
            m = self.soften(m, round_r)
        return m

    def soften(self, m, r):
        """Rounds corners of a mask: blur then re-threshold."""
        b = self.blur(m, r)
        return np.clip((b - 0.5) * 4 + 0.5, 0, 1)

    def blur(self, m, radius):
        img = Image.fromarray(np.clip(m * 255, 0, 255).astype(np.uint8), "L")
        img = img.filter(ImageFilter.GaussianBlur(radius * self.ss))
        return self._arr(img)

    def grow(self, m, px):
        """Dilate (px>0) or erode (px<0) a mask by roughly px final pixels."""
        k = int(round(abs(px) * self.ss)) * 2 + 1
        img = Image.fromarray(np.clip(m * 255, 0, 255).astype(np.uint8), "L")
        img = img.filter(ImageFilter.MaxFilter(k) if px > 0 else ImageFilter.MinFilter(k))
        return self._arr(img)

    @staticmethod
    def shift(m, dx, dy, ss):
        out = np.zeros_like(m)
        sx, sy = int(round(dx * ss)), int(round(dy * ss))
        H, W = m.shape
        ys0, ys1 = max(0, sy), min(H, H + sy)
        xs0, xs1 = max(0, sx), min(W, W + sx)
        out[ys0:ys1, xs0:xs1] = m[ys0 - sy:ys1 - sy, xs0 - sx:xs1 - sx]
        return out

    def moved(self, m, dx, dy):
        return Canvas.shift(m, dx, dy, self.ss)

    # ------------------------------------------------------------ colours
    def vgrad(self, y0, y1, c0, c1):
        t = np.clip((self.Y - y0) / max(1e-6, (y1 - y0)), 0, 1)[..., None]
        return rgb(c0) * (1 - t) + rgb(c1) * t

    def vgrad_stops(self, stops):
        """stops: list of (y, colour) sorted by y."""
        ys = np.array([s[0] for s in stops], np.float32)
        cs = np.stack([rgb(s[1]) for s in stops])
        out = np.empty((self.H, self.W, 4), np.float32)
        col = self.Y[:, 0]
        for k in range(4):
            v = np.interp(col, ys, cs[:, k]).astype(np.float32)
            out[..., k] = v[:, None]
        return out

    def lgrad(self, p0, p1, c0, c1):
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        L2 = dx * dx + dy * dy
        t = np.clip(((self.X - p0[0]) * dx + (self.Y - p0[1]) * dy) / L2, 0, 1)[..., None]
        return rgb(c0) * (1 - t) + rgb(c1) * t

    def rgrad(self, cx, cy, r, c0, c1, power=1.0):
        t = np.clip(np.hypot(self.X - cx, self.Y - cy) / r, 0, 1) ** power
        t = t[..., None]
        return rgb(c0) * (1 - t) + rgb(c1) * t

    # ------------------------------------------------------------ painting
    def fill(self, mask, colour, alpha=1.0):
        if isinstance(colour, np.ndarray) and colour.ndim == 3:
            col = colour
        else:
            col = rgb(colour)
        a = mask * alpha * (col[..., 3] if col.ndim == 3 else col[3])
        a = a[..., None]
        src = np.concatenate([col[..., :3] * a if col.ndim == 3 else col[:3] * a, a], axis=-1)
        self.px = src + self.px * (1 - a)

    def shadow(self, mask, dx=0, dy=3, blur=3, alpha=0.35, colour=(10, 16, 50)):
        m = self.blur(self.moved(mask, dx, dy), blur) if blur > 0 else self.moved(mask, dx, dy)
        self.fill(m, colour, alpha)

    def glow(self, mask, blur, colour, alpha=1.0):
        self.fill(self.blur(mask, blur), colour, alpha)

    def paste(self, other, x=0, y=0, alpha=1.0):
        """Composite another Canvas (same ss) at final-pixel offset."""
        assert other.ss == self.ss
        s = self.ss
        X0, Y0 = int(round(x * s)), int(round(y * s))
        X1, Y1 = X0 + other.W, Y0 + other.H
        cx0, cy0 = max(0, X0), max(0, Y0)
        cx1, cy1 = min(self.W, X1), min(self.H, Y1)
        if cx0 >= cx1 or cy0 >= cy1:
            return
        src = other.px[cy0 - Y0:cy1 - Y0, cx0 - X0:cx1 - X0] * alpha
        dst = self.px[cy0:cy1, cx0:cx1]
        self.px[cy0:cy1, cx0:cx1] = src + dst * (1 - src[..., 3:4])

    def alpha_mask(self):
        return self.px[..., 3].copy()

    # ------------------------------------------------------------ output
    def image(self):
        s = self.ss
        p = self.px.reshape(self.h, s, self.w, s, 4).mean(axis=(1, 3))
        a = p[..., 3:4]
        rgbv = np.where(a > 1e-6, p[..., :3] / np.maximum(a, 1e-6), 0)
        out = np.concatenate([rgbv, a], axis=-1)
        out = np.clip(np.round(out * 255), 0, 255).astype(np.uint8)
        return Image.fromarray(out, "RGBA")


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img = img.convert("RGBA")
    # Fully transparent pixels carry no colour; zero them so the bytes are stable.
    arr = np.asarray(img).astype(np.float32)
    a = arr[..., 3:4] / 255.0
    # Give fully transparent pixels the colour of the nearby opaque ones, so
    # bilinear filtering in the engine does not pull dark fringes into edges.
    prem = np.concatenate([arr[..., :3] * a, a * 255.0], axis=-1)
    est = np.zeros_like(arr[..., :3])
    have = np.zeros(arr.shape[:2], bool)
    for radius in (2, 6, 16):
        planes = [Image.fromarray(np.clip(prem[..., k], 0, 255).astype(np.uint8), "L")
                  .filter(ImageFilter.BoxBlur(radius)) for k in range(4)]
        pb = np.stack([np.asarray(p, np.float32) for p in planes], axis=-1)
        ok = (pb[..., 3] > 0.5) & ~have
        est[ok] = pb[ok][:, :3] / (pb[ok][:, 3:4] / 255.0)
        have |= ok
    out = arr.copy()
    zero = arr[..., 3] == 0
    out[..., :3][zero] = est[zero]
    out[..., :3][zero & ~have] = 0
    out = np.clip(np.round(out), 0, 255).astype(np.uint8)
    Image.fromarray(out, "RGBA").save(path, "PNG", optimize=True)
