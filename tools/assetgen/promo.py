"""The game's own cross-promotion: the interstitial and quit dialog frames, the gift icon, the
more-games rows and their buttons. Same look as the rest of the interface (glossy faces, navy
outlines, gold highlights); pictures of promoted apps are shown inside these frames."""
import math

import numpy as np

from gfx import Canvas, darken, lighten
from palette import BUTTONS, GOLD, GOLD_DARK, GOLD_LIGHT, INK, WHITE
import field
import ui


def _hole_frame(cv, x0, y0, x1, y1, r_out, rim, r_in, rim_cols, edge=(38, 60, 140)):
    """A rounded frame with a rounded hole: what lies under the hole (a picture, an icon) shows
    through, and the rim covers the square corners of whatever is under it."""
    outer = cv.rrect(x0, y0, x1, y1, r_out)
    hole = cv.rrect(x0 + rim, y0 + rim, x1 - rim, y1 - rim, r_in)
    ring = outer * (1 - hole)
    cv.shadow(outer * 1.0, 0, 4, 4, 0.35)
    # the shadow must not darken what shows through the hole
    cv.px *= (1 - hole)[..., None]
    cv.fill(cv.grow(outer, 2.5) * (1 - hole), edge)
    cv.fill(ring, cv.vgrad(y0, y1, rim_cols[0], rim_cols[1]))
    # a thin light line along the outer top edge and a soft inner shade onto the picture
    cv.fill(ring * (1 - cv.moved(outer, 0, 2.5)), WHITE, 0.6)
    inner_edge = cv.grow(hole, -3) 
    cv.fill(hole * (1 - inner_edge), (10, 16, 50), 0.35)
    return outer, hole


def promo_frame(size=200):
    """9-slice frame laid over the interstitial's picture (and the quit dialog's)."""
    cv = Canvas(size, size)
    _hole_frame(cv, 10, 8, size - 10, size - 12, 44, 14, 30, ((255, 255, 255), (226, 234, 252)))
    return cv, {"border": [64, 64, 64, 64]}


def promo_tag(w=104, h=56):
    """The small "AD" tag in a corner of the interstitial."""
    cv = Canvas(w, h)
    body = cv.rrect(4, 4, w - 4, h - 6, (h - 10) / 2)
    cv.shadow(body, 0, 2, 2, 0.35)
    cv.fill(cv.grow(body, 2), darken(GOLD_DARK, 0.35))
    cv.fill(body, cv.vgrad(4, h - 6, GOLD_LIGHT, (255, 150, 30)))
    cv.fill(cv.rrect(12, 8, w - 12, h * 0.42, 8), WHITE, 0.35)
    t = cv.text("AD", w / 2, h / 2 - 1, 28)
    field._outlined(cv, t, WHITE, INK, 3, sh=False)
    return cv, None


def close_button(family="Red", pressed=False, size=88, dark=False):
    """Round close button with a white cross: red on panels, dark glass over pictures."""
    cv = Canvas(size, size)
    c = size / 2
    rr = size / 2 - 6
    lip = 2 if pressed else 4
    base = cv.circle(c, c + 2, rr)
    cv.shadow(base, 0, 2, 2.5, 0.4)
    if dark:
        cv.fill(cv.grow(base, 2.5), WHITE, 0.95)
        face = cv.circle(c, c + 2 - lip / 2, rr)
        top, bottom = ((70, 80, 130), (24, 28, 66)) if not pressed else ((56, 64, 110), (18, 22, 54))
        cv.fill(face, cv.vgrad(c - rr, c + rr, top, bottom))
        cv.fill(face, (0, 0, 0), 0.15)
    else:
        top, bottom, lipc = BUTTONS[family]
        if pressed:
            top, bottom = darken(top, 0.08), darken(bottom, 0.08)
        cv.fill(base, lipc)
        face = cv.circle(c, c + 2 - lip, rr - 0.5)
        cv.fill(face, cv.vgrad(c - rr, c + rr, top, bottom))
        cv.fill(cv.grow(base, 1.6) * (1 - base), darken(lipc, 0.45), 0.7)
    fy = c + 2 - (lip if not dark else lip / 2)
    cv.fill(cv.ellipse(c, fy - rr * 0.5, rr * 0.66, rr * 0.34), cv.vgrad(fy - rr, fy, (255, 255, 255, 110), (255, 255, 255, 10)))
    k = rr * 0.42
    cross = np.maximum(cv.line([(c - k, fy - k), (c + k, fy + k)], size * 0.12),
                       cv.line([(c + k, fy - k), (c - k, fy + k)], size * 0.12))
    cv.fill(cv.grow(cross, 1.5), INK if not dark else (10, 12, 40), 0.45)
    cv.fill(cross, WHITE)
    return cv, None


def promo_placeholder(w=360, h=640):
    """What the interstitial and the quit dialog show until (or unless) the picture loads: the
    home sky with a gift and a few of the game's balls."""
    cv = Canvas(w, h, 2)
    cv.fill(np.ones((cv.H, cv.W), np.float32), cv.vgrad_stops([(0, (78, 196, 255)), (h * 0.5, (112, 160, 255)), (h, (186, 112, 255))]))
    ang = np.arctan2(cv.Y - h * 0.45, cv.X - w / 2)
    rays = (np.sin(ang * 14) * 0.5 + 0.5) ** 3 * np.clip(1 - np.hypot(cv.X - w / 2, cv.Y - h * 0.45) / (h * 0.6), 0, 1)
    cv.fill(rays, WHITE, 0.16)
    cv.fill(np.clip(1 - np.hypot(cv.X - w / 2, cv.Y - h * 0.45) / (w * 0.7), 0, 1) ** 2, WHITE, 0.45)
    rng = np.random.default_rng(5150)
    field._bokeh(cv, rng, 18, 5, 26, [WHITE, (255, 240, 160), (200, 240, 255)], 0.08, 0.22)
    g = ui.gift(160)
    big = Canvas(160, 160, 2)
    from PIL import Image
    img = g.image().resize((320, 320), Image.LANCZOS)
    a = np.asarray(img, np.float32) / 255.0
    big.px = np.concatenate([a[..., :3] * a[..., 3:4], a[..., 3:4]], axis=-1)
    cv.paste(big, w / 2 - 80, h * 0.45 - 86)
    for (x, y, d, rank) in ((70, 150, 56, 3), (290, 190, 48, 6), (84, 470, 44, 2), (280, 450, 60, 8), (200, 560, 36, 5)):
        cv.paste(field.ball_canvas(rank, d, 2), x - d / 2, y - d / 2, 0.9)
    return cv, None


def gift_icon_frame(size=150):
    """The gift icon's frame on the home and game screens: a gold rim around the promoted app's
    icon (shown through the hole) with a red bow on its top right corner."""
    cv = Canvas(size, size)
    _hole_frame(cv, 12, 14, size - 12, size - 10, 34, 9, 24, (GOLD_LIGHT, (246, 168, 20)), edge=darken(GOLD_DARK, 0.35))
    s = size / 150.0
    bx, by = size - 30 * s, 26 * s
    lb = cv.ellipse(bx - 13 * s, by - 2 * s, 13 * s, 8 * s, math.radians(30))
    rb = cv.ellipse(bx + 13 * s, by - 2 * s, 13 * s, 8 * s, math.radians(-30))
    tails = np.maximum(cv.poly([(bx - 4 * s, by), (bx - 16 * s, by + 22 * s), (bx - 8 * s, by + 20 * s), (bx - 4 * s, by + 26 * s)]),
                       cv.poly([(bx + 4 * s, by), (bx + 16 * s, by + 22 * s), (bx + 8 * s, by + 20 * s), (bx + 4 * s, by + 26 * s)]))
    bow = np.maximum(np.maximum(lb, rb), tails)
    cv.shadow(bow, 0, 2, 2, 0.35)
    cv.fill(cv.grow(bow, 1.8), (110, 14, 40))
    cv.fill(bow, cv.vgrad(by - 12 * s, by + 26 * s, (255, 110, 120), (214, 36, 70)))
    cv.fill(cv.ellipse(bx - 13 * s, by - 3 * s, 6 * s, 3 * s, math.radians(30)), (140, 10, 40), 0.5)
    cv.fill(cv.ellipse(bx + 13 * s, by - 3 * s, 6 * s, 3 * s, math.radians(-30)), (140, 10, 40), 0.5)
    knot = cv.circle(bx, by, 6.5 * s)
    cv.fill(cv.grow(knot, 1.5), (110, 14, 40))
    cv.fill(knot, cv.vgrad(by - 6 * s, by + 6 * s, (255, 140, 150), (220, 50, 80)))
    return cv, None


def gift_icon_glow(size=220):
    """Soft white rays behind the gift icon, to tint gold and turn slowly."""
    cv = Canvas(size, size, 2)
    c = size / 2
    d = np.hypot(cv.X - c, cv.Y - c)
    ang = np.arctan2(cv.Y - c, cv.X - c)
    rays = (np.cos(ang * 8) * 0.5 + 0.5) ** 2.5 * np.clip(1 - d / c, 0, 1) ** 1.3
    cv.fill(rays, WHITE, 0.85)
    cv.fill(np.clip(1 - d / (c * 0.8), 0, 1) ** 1.6, WHITE, 0.7)
    return cv, None


def more_row(w=640, h=168, r=34):
    """One row of the more-games list: a light card with a blue edge (9-slice)."""
    cv = Canvas(w, h)
    m = 6
    body = cv.rrect(m, m, w - m, h - m - 3, r)
    cv.shadow(body, 0, 3, 3, 0.3)
    cv.fill(cv.grow(body, 2), (64, 104, 210), 0.95)
    cv.fill(body, cv.vgrad(m, h - m, (255, 255, 255), (228, 236, 255)))
    cv.fill(cv.rrect(m + 12, m + 5, w - m - 12, m + 26, 12), WHITE, 0.55)
    return cv, {"border": [48, 48, 48, 48]}


def more_icon_frame(size=136):
    """Rim around an app's icon in a row; the icon shows through the hole."""
    cv = Canvas(size, size)
    _hole_frame(cv, 6, 5, size - 6, size - 7, 30, 8, 22, ((255, 255, 255), (214, 224, 248)))
    return cv, None


def _glyph_download(cv, cx, cy, s):
    shaft = cv.rrect(cx - 5 * s, cy - 20 * s, cx + 5 * s, cy + 2 * s, 2 * s)
    head = cv.soften(cv.poly([(cx - 15 * s, cy - 2 * s), (cx + 15 * s, cy - 2 * s), (cx, cy + 14 * s)]), 1.2 * s)
    tray = np.maximum.reduce([cv.rrect(cx - 20 * s, cy + 14 * s, cx + 20 * s, cy + 21 * s, 3 * s),
                              cv.rrect(cx - 20 * s, cy + 4 * s, cx - 13 * s, cy + 21 * s, 3 * s),
                              cv.rrect(cx + 13 * s, cy + 4 * s, cx + 20 * s, cy + 21 * s, 3 * s)])
    return np.maximum.reduce([shaft, head, tray])


def _glyph_gift(cv, cx, cy, s):
    box = cv.rrect(cx - 17 * s, cy - 3 * s, cx + 17 * s, cy + 20 * s, 3 * s)
    lid = cv.rrect(cx - 21 * s, cy - 12 * s, cx + 21 * s, cy - 1 * s, 3 * s)
    gap = np.maximum(cv.rrect(cx - 2.5 * s, cy - 13 * s, cx + 2.5 * s, cy + 21 * s, 0), np.clip((np.abs(cv.Y - (cy - 2 * s)) < 1.4 * s) * 1.0, 0, 1))
    lb = cv.ellipse(cx - 8 * s, cy - 18 * s, 8 * s, 4.5 * s, math.radians(25))
    rb = cv.ellipse(cx + 8 * s, cy - 18 * s, 8 * s, 4.5 * s, math.radians(-25))
    holes = np.maximum(cv.ellipse(cx - 8 * s, cy - 18 * s, 3.5 * s, 1.6 * s, math.radians(25)),
                       cv.ellipse(cx + 8 * s, cy - 18 * s, 3.5 * s, 1.6 * s, math.radians(-25)))
    return np.maximum(np.maximum(box, lid) * (1 - gap), np.maximum(lb, rb) * (1 - holes))


def icon_download():
    cv = Canvas(64, 64)
    cv.fill(_glyph_download(cv, 32, 30, 1.25), WHITE)
    return cv


def icon_gift():
    cv = Canvas(64, 64)
    cv.fill(_glyph_gift(cv, 32, 35, 1.25), WHITE)
    return cv


def glyph_button(family, glyph, pressed=False, w=200, h=88):
    """A button with its glyph on the left and room for a "+N" label on the right. The middle
    stretches (9-slice) between the glyph and the right end."""
    cv, _ = ui.button(family, pressed, w, h, 32)
    lip_h = 3 if pressed else 8
    face_y0 = 4 + (8 - lip_h)
    face_y1 = h - 4 - lip_h
    cy = (face_y0 + face_y1) / 2
    m = glyph(cv, 44, cy, 0.95)
    edge = BUTTONS[family][2]
    cv.fill(cv.grow(m, 2.4), darken(edge, 0.45), 0.75)
    cv.fill(m, WHITE)
    return cv, {"border": [84, 40, 36, 40]}


def app_icon_placeholder(size=128):
    """A row's icon until the app's own icon is there: a quiet tile with a game pad."""
    cv = Canvas(size, size)
    s = size / 128.0
    tile = cv.rrect(4, 4, size - 4, size - 4, 28 * s)
    cv.fill(tile, cv.vgrad(4, size - 4, (150, 176, 230), (96, 122, 196)))
    cv.fill(cv.rrect(14 * s, 10 * s, size - 14 * s, 44 * s, 16 * s), WHITE, 0.25)
    pad = cv.soften(np.maximum.reduce([cv.rrect(26 * s, 46 * s, 102 * s, 86 * s, 20 * s),
                                       cv.circle(36 * s, 84 * s, 14 * s), cv.circle(92 * s, 84 * s, 14 * s)]), 1.0)
    dpad = np.maximum(cv.rrect(38 * s, 60 * s, 56 * s, 66 * s, 1.5 * s), cv.rrect(44 * s, 54 * s, 50 * s, 72 * s, 1.5 * s))
    buttons = np.maximum(cv.circle(80 * s, 59 * s, 4.5 * s), cv.circle(90 * s, 69 * s, 4.5 * s))
    cv.fill(pad * (1 - np.maximum(dpad, buttons)), WHITE, 0.95)
    return cv, None
