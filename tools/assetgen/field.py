"""Game-field pieces, power-up tools, particles, logo and backgrounds."""
import math

import numpy as np

from gfx import Canvas, darken, lighten, mix, rgb, FONT_BOLD
from palette import BUTTONS, GOLD, GOLD_DARK, GOLD_LIGHT, INK, RANK, SKY_TOP, SKY_BOTTOM, WHITE
import ui


# ----------------------------------------------------------------- player
def jump_board(w=220, h=40):
    cv = Canvas(w, h)
    r = 15
    whole = cv.rrect(3, 4, w - 3, h - 3, r)
    cv.shadow(whole, 0, 2, 2, 0.4)
    cv.fill(whole, (22, 80, 170))
    face = cv.rrect(3, 4, w - 3, h - 8, r)
    cv.fill(face, cv.vgrad(4, h - 8, (120, 230, 255), (30, 150, 240)))
    cv.fill(cv.rrect(12, 7, w - 12, 15, 4), (255, 255, 255), 0.6)
    # grip marks in the middle
    for i in range(-2, 3):
        x = w / 2 + i * 10
        cv.fill(cv.rrect(x - 2, 14, x + 2, h - 13, 2), (16, 90, 190), 0.55)
    # bumper caps on both ends
    for x0, x1 in ((3, 30), (w - 30, w - 3)):
        cap = cv.rrect(x0, 4, x1, h - 3, r) * whole
        cv.fill(cap, cv.vgrad(4, h - 3, (255, 210, 80), (240, 130, 20)))
        cv.fill(cap * (cv.Y < 14), (255, 255, 255), 0.35)
    cv.fill(cv.grow(whole, 1.5) * (1 - whole), (10, 30, 80), 0.8)
    return cv, {"border": [34, 0, 34, 0]}


def drag_guide(w=260, h=160):
    cv = Canvas(w, h)
    cx = w / 2
    # double arrow
    ar = np.maximum.reduce([
        cv.line([(40, 40), (w - 40, 40)], 10),
        cv.soften(cv.poly([(14, 40), (46, 18), (46, 62)]), 1.5),
        cv.soften(cv.poly([(w - 14, 40), (w - 46, 18), (w - 46, 62)]), 1.5),
    ])
    cv.shadow(ar, 0, 3, 3, 0.35)
    cv.fill(cv.grow(ar, 3), INK, 0.85)
    cv.fill(ar, cv.vgrad(18, 62, (255, 236, 100), (255, 160, 30)))
    # hand: index finger pointing up, fist below
    s = 1.0
    finger = cv.rrect(cx - 11, 52, cx + 11, 118, 11)
    palm = cv.rrect(cx - 34, 96, cx + 32, 154, 22)
    knuckles = np.maximum.reduce([cv.rrect(cx + 8, 92, cx + 30, 122, 10), cv.rrect(cx + 4, 98, cx + 40, 128, 11), cv.rrect(cx - 44, 104, cx - 18, 134, 12)])
    hand = cv.soften(np.maximum.reduce([finger, palm, knuckles]), 1.5)
    cv.shadow(hand, 0, 3, 3, 0.35)
    cv.fill(cv.grow(hand, 3), INK, 0.9)
    cv.fill(hand, cv.lgrad((cx - 30, 60), (cx + 30, 150), (255, 255, 255), (222, 230, 248)))
    # crease lines
    for (x0, y0, x1, y1) in ((cx + 6, 108, cx + 30, 108), (cx + 6, 120, cx + 36, 120), (cx - 30, 122, cx - 14, 118)):
        cv.fill(cv.line([(x0, y0), (x1, y1)], 2.2), (150, 160, 200), 0.7)
    cv.fill(cv.rrect(cx - 6, 58, cx + 6, 72, 5), (200, 214, 240), 0.8)  # nail
    # touch ripple at the fingertip
    cv.fill(cv.ring(cx, 50, 20, 16.5), WHITE, 0.55)
    return cv, {"pivot": [0.5, 0.5]}


# ------------------------------------------------------------------ tools
def tool_base(top, bottom, size=110):
    cv = Canvas(size, size)
    c = size / 2
    r = size / 2 - 8
    disc = cv.circle(c, c, r)
    cv.glow(disc, 4, lighten(top, 0.3), 0.7)
    cv.fill(cv.circle(c, c, r + 2.5), WHITE)
    cv.fill(disc, cv.vgrad(c - r, c + r, top, bottom))
    cv.fill(cv.ellipse(c, c - r * 0.52, r * 0.68, r * 0.34), cv.vgrad(c - r, c, (255, 255, 255, 120), (255, 255, 255, 10)))
    return cv


def _outlined(cv, m, fill, edge=INK, w=3.0, sh=True):
    if sh:
        cv.shadow(m, 0, 2, 1.5, 0.3)
    cv.fill(cv.grow(m, w), edge, 0.9)
    cv.fill(m, fill)


def tool_rank_up():
    cv = tool_base((190, 120, 255), (112, 52, 220))
    arrow = cv.soften(cv.poly([(55, 20), (82, 50), (66, 50), (66, 80), (44, 80), (44, 50), (28, 50)]), 1.5)
    _outlined(cv, arrow, cv.vgrad(20, 80, (180, 255, 120), (40, 200, 60)), (30, 80, 40))
    t = cv.text("+1", 78, 80, 22, 0)
    _outlined(cv, t, WHITE, (70, 20, 130), 2.5)
    return cv, None


def mini_ball(cv, x, y, r, colour, label=None):
    b = cv.circle(x, y, r)
    cv.shadow(b, 0, 1.5, 1.2, 0.35)
    cv.fill(cv.grow(b, 1.6), darken(colour, 0.55) if colour != (255, 255, 255) else (110, 120, 160))
    light = lighten(colour, 0.5)
    cv.fill(b, cv.rgrad(x - r * 0.35, y - r * 0.4, r * 1.6, light, darken(colour, 0.2) if colour != (255, 255, 255) else (200, 210, 232)))
    cv.fill(cv.ellipse(x - r * 0.3, y - r * 0.45, r * 0.38, r * 0.22, math.radians(-30)), WHITE, 0.8)
    if label is not None:
        from gfx import luminance
        light_ball = luminance(colour) >= 0.25
        fs = r * (0.95 if len(label) == 1 else 0.78)
        o = cv.text(label, x, y + r * 0.04, fs, stroke=max(1.2, r * 0.09))
        i = cv.text(label, x, y + r * 0.04, fs)
        cv.fill(o, WHITE if light_ball else darken(colour, 0.55))
        cv.fill(i, (30, 34, 74) if light_ball else WHITE)


def tool_double_ball():
    cv = tool_base((110, 214, 255), (30, 120, 236))
    mini_ball(cv, 40, 56, 17, RANK[3])
    mini_ball(cv, 66, 48, 17, RANK[3])
    t = cv.text("+1", 76, 82, 22)
    _outlined(cv, t, WHITE, (14, 60, 140), 2.5)
    return cv, None


def tool_double_size():
    cv = tool_base((255, 200, 80), (246, 120, 24))
    mini_ball(cv, 30, 62, 9, RANK[1])
    ar = cv.soften(cv.poly([(42, 58), (52, 58), (52, 52), (62, 62), (52, 72), (52, 66), (42, 66)]), 0.8)
    _outlined(cv, ar, WHITE, (150, 70, 10), 2)
    mini_ball(cv, 78, 52, 17, RANK[1])
    t = cv.text("x2", 56, 88, 20)
    _outlined(cv, t, WHITE, (150, 60, 10), 2.5)
    return cv, None


def tool_coin():
    cv = tool_base((255, 236, 120), (250, 170, 30))
    coin = ui.star_coin(76)
    cv.paste(coin, 17, 15)
    return cv, None


def tool_ring(size=130):
    cv = Canvas(size, size)
    c = size / 2
    ring = cv.ring(c, c, c - 3, c - 13)
    cv.glow(ring, 2.5, WHITE, 0.5)
    cv.fill(ring, WHITE)
    cv.fill(cv.ring(c, c, c - 5.5, c - 10.5), (255, 255, 255), 0.0)
    return cv, None


def fly_star():
    return ui.gold_star(48), None


# -------------------------------------------------------------- particles
def particle_spark(size=16):
    cv = Canvas(size, size)
    c = size / 2
    t = np.clip(np.hypot(cv.X - c, cv.Y - c) / (c - 0.5), 0, 1)
    cv.fill(np.clip((1 - t) ** 1.8, 0, 1), WHITE)
    return cv, None


def particle_star(size=16):
    cv = Canvas(size, size)
    c = size / 2
    st = cv.star(c, c + 0.5, 7.5, 3.2, 5, round_r=0.3)
    cv.glow(st, 0.8, WHITE, 0.6)
    cv.fill(st, WHITE)
    return cv, None


def hit_ring(size=64):
    cv = Canvas(size, size)
    c = size / 2
    ring = cv.ring(c, c, c - 3, c - 8)
    cv.glow(ring, 2, WHITE, 0.6)
    cv.fill(ring, WHITE)
    return cv, None


# -------------------------------------------------------------- field parts
def funnel_wall(w=24, h=300):
    cv = Canvas(w, h)
    bar = cv.rrect(2, 2, w - 2, h - 2, (w - 4) / 2)
    cv.fill(cv.grow(bar, 1.2), (20, 30, 80), 0.9)
    cv.fill(bar, cv.lgrad((2, 0), (w - 2, 0), (130, 160, 255), (60, 70, 190)))
    cv.fill(cv.rrect(6, 8, 10, h - 8, 2), WHITE, 0.55)
    cv.fill(bar * np.clip((cv.X - (w - 8)) / 6, 0, 1), (20, 20, 90), 0.35)
    return cv, {"border": [0, 14, 0, 14]}


def lane_track(w=64, h=64):
    cv = Canvas(w, h)
    # a rail bed tile: tiles seamlessly left-right
    bed = (cv.Y > 8) * (cv.Y < h - 8) * 1.0
    cv.fill(bed, cv.vgrad(8, h - 8, (44, 56, 130), (28, 34, 92)), 0.9)
    groove = (cv.Y > 18) * (cv.Y < h - 18) * 1.0
    cv.fill(groove, cv.vgrad(18, h - 18, (14, 18, 56), (36, 44, 110)))
    for y0, y1, col in ((8, 13, (150, 180, 255)), (h - 13, h - 8, (90, 110, 220))):
        rail = (cv.Y > y0) * (cv.Y < y1) * 1.0
        cv.fill(rail, col)
        cv.fill((cv.Y > y0) * (cv.Y < y0 + 1.5) * 1.0, WHITE, 0.6)
    for x in (16, 48):
        cv.fill(cv.circle(x, 10.5, 1.5), (40, 50, 120), 0.8)
        cv.fill(cv.circle(x, h - 10.5, 1.5), (30, 40, 100), 0.8)
    return cv, {"border": [0, 0, 0, 0]}


def collector(w=180, h=110):
    cv = Canvas(w, h)
    cup = cv.soften(cv.poly([(10, 18), (w - 10, 18), (w - 34, h - 8), (34, h - 8)]), 2)
    cv.shadow(cup, 0, 3, 3, 0.4)
    cv.fill(cv.grow(cup, 2.5), (60, 20, 100))
    cv.fill(cup, cv.lgrad((10, 0), (w - 10, 0), (255, 120, 200), (160, 60, 230)))
    cv.fill(cup * np.clip((cv.X - 30) / 30, 0, 1) * np.clip((70 - cv.X) / 30, 0, 1), WHITE, 0.3)
    # stripes
    for k in range(3):
        y = 44 + k * 20
        cv.fill(cup * (cv.Y > y) * (cv.Y < y + 6), (255, 255, 255), 0.25)
    # rim (the opening)
    rim = cv.rrect(2, 8, w - 2, 30, 11)
    cv.fill(cv.grow(rim, 2.5), (60, 20, 100))
    cv.fill(rim, cv.vgrad(8, 30, (255, 230, 120), (250, 160, 40)))
    cv.fill(cv.rrect(12, 11, w - 12, 17, 3), WHITE, 0.6)
    # star emblem
    st = cv.star(w / 2, 64, 20, 9, 5, round_r=0.8)
    cv.fill(cv.grow(st, 2), (100, 30, 140), 0.8)
    cv.fill(st, cv.vgrad(44, 84, (255, 246, 160), (255, 180, 30)))
    return cv, {"pivot": [0.5, 0.5]}


def dead_zone(w=720, h=60):
    cv = Canvas(w, h, 2)
    body = (cv.Y > 6) * 1.0
    cv.fill(body, cv.vgrad(6, h, (120, 14, 40), (60, 6, 26)))
    stripes = ((np.mod(cv.X + cv.Y * 1.0, 48) < 22) * 1.0) * (cv.Y > 14) * (cv.Y < h - 8)
    cv.fill(stripes, (255, 70, 70), 0.5)
    cv.fill((cv.Y > 6) * (cv.Y < 14) * 1.0, cv.vgrad(6, 14, (255, 150, 110), (240, 60, 60)))
    cv.fill(np.clip(1 - np.abs(cv.Y - 5) / 5, 0, 1), (255, 90, 90), 0.45)
    return cv, {"border": [0, 0, 0, 0]}


def shooter(w=90, h=90):
    cv = Canvas(w, h)
    cx = w / 2
    barrel = cv.rrect(cx - 15, 6, cx + 15, 62, 8)
    mouth = cv.rrect(cx - 19, 4, cx + 19, 18, 6)
    b = np.maximum(barrel, mouth)
    cv.shadow(b, 0, 2, 2, 0.35)
    cv.fill(cv.grow(b, 2.2), (16, 28, 80))
    cv.fill(barrel, cv.lgrad((cx - 15, 0), (cx + 15, 0), (150, 200, 255), (50, 90, 210)))
    cv.fill(mouth, cv.lgrad((cx - 19, 0), (cx + 19, 0), (255, 220, 90), (240, 140, 30)))
    cv.fill(cv.rrect(cx - 10, 20, cx - 5, 58, 2), WHITE, 0.55)
    cv.fill(cv.ellipse(cx, 9, 12, 3), (40, 20, 10), 0.6)
    # dome base, flat bottom at the pivot
    dome = cv.circle(cx, h - 2, 34) * (cv.Y < h - 2)
    cv.shadow(dome, 0, 1, 2, 0.3)
    cv.fill(cv.grow(dome, 2.2), (16, 28, 80))
    cv.fill(dome, cv.vgrad(h - 36, h - 2, (255, 120, 160), (200, 40, 110)))
    cv.fill(cv.ellipse(cx - 8, h - 24, 12, 5, math.radians(-15)), WHITE, 0.45)
    cv.fill(cv.circle(cx, h - 14, 6), (255, 230, 120))
    return cv, {"pivot": [0.5, 0.02]}


def filter_ring(size=72):
    cv = Canvas(size, size)
    c = size / 2
    ring = cv.ring(c, c, c - 4, c - 13)
    cv.glow(ring, 3, (120, 240, 255), 0.8)
    cv.fill(cv.grow(ring, 1.5), (10, 40, 100))
    cv.fill(ring, cv.vgrad(4, size - 4, (160, 250, 255), (30, 150, 230)))
    cv.fill(cv.ring(c, c, c - 6, c - 8) * (cv.Y < c), WHITE, 0.5)
    cv.fill(cv.circle(c, c, c - 13), (120, 230, 255), 0.12)
    return cv, None


def fan(size=100):
    cv = Canvas(size, size)
    c = size / 2
    blades = np.zeros((cv.H, cv.W), np.float32)
    for i in range(4):
        a = math.radians(i * 90 + 20)
        bx, by = c + 22 * math.cos(a), c + 22 * math.sin(a)
        blades = np.maximum(blades, cv.ellipse(bx, by, 22, 10, a + 0.35))
    cv.shadow(blades, 0, 2, 2, 0.3)
    cv.fill(cv.grow(blades, 2), (16, 40, 90))
    cv.fill(blades, cv.rgrad(c, c, 46, (160, 240, 255), (40, 150, 230)))
    hub = cv.circle(c, c, 10)
    cv.fill(cv.grow(hub, 2), (16, 40, 90))
    cv.fill(hub, cv.vgrad(c - 10, c + 10, (255, 230, 120), (240, 140, 30)))
    return cv, None


# ----------------------------------------------------------------- logo
def logo(w=600, h=220):
    cv = Canvas(w, h)
    from gfx import font
    # "B", a ball for the "o", "unce", then "Back" on a gentle wave
    parts = list("B") + ["@"] + list("unceBack")
    size = 100
    while True:
        f = font(size * cv.ss)
        ball_d = int(size * 0.68)
        widths = [ball_d + 4 if ch == "@" else f.getlength(ch) / cv.ss - 3 for ch in parts]
        total = sum(widths)
        if total <= w - 44:
            break
        size -= 2
    x = (w - total) / 2
    colours = [RANK[9], None, RANK[2], RANK[1], RANK[3], RANK[6], RANK[8], RANK[5], RANK[4], RANK[7]]
    letters = []
    for i, ch in enumerate(parts):
        cx = x + widths[i] / 2
        cy = h / 2 + 10 + math.sin(i * 0.85 + 0.3) * 9
        letters.append((ch, cx, cy, colours[i]))
        x += widths[i]
    outer = np.zeros((cv.H, cv.W), np.float32)
    mid = np.zeros_like(outer)
    for ch, cx, cy, col in letters:
        if ch == "@":
            outer = np.maximum(outer, cv.circle(cx, cy + 8, ball_d / 2 + 11))
            mid = np.maximum(mid, cv.circle(cx, cy + 8, ball_d / 2 + 5))
        else:
            outer = np.maximum(outer, cv.text(ch, cx, cy, size, stroke=11))
            mid = np.maximum(mid, cv.text(ch, cx, cy, size, stroke=5))
    cv.shadow(outer, 0, 7, 4, 0.45, (10, 10, 50))
    cv.fill(outer, (34, 36, 110))
    cv.fill(mid, WHITE)
    for ch, cx, cy, col in letters:
        if ch == "@":
            cv.paste(ball_canvas(6, ball_d, cv.ss, _plain_glossy), cx - ball_d / 2, cy + 8 - ball_d / 2)
            continue
        m = cv.text(ch, cx, cy, size)
        cv.fill(m, cv.vgrad(cy - size * 0.38, cy + size * 0.38, lighten(col, 0.45), darken(col, 0.12)))
        cv.fill(m * (cv.Y < cy - size * 0.1), WHITE, 0.3)
    # little motion marks above the ball
    bx = letters[1][1]
    by = letters[1][2] + 8 - ball_d / 2
    for k, dx in enumerate((-22, 0, 22)):
        m = cv.line([(bx + dx * 0.9, by - 10 - (6 if dx == 0 else 2)), (bx + dx * 1.2, by - 24 - (6 if dx == 0 else 2))], 5)
        cv.fill(cv.grow(m, 2.5), (34, 36, 110))
        cv.fill(m, WHITE)
    return cv, None


def _scaled_ball(rank, size, ss):
    from balls import glossy
    from PIL import Image
    big = glossy(rank, ss).image().resize((size * ss, size * ss), Image.LANCZOS)
    c = Canvas(size, size, ss)
    a = np.asarray(big, np.float32) / 255.0
    c.px = np.concatenate([a[..., :3] * a[..., 3:4], a[..., 3:4]], axis=-1)
    return c


def _plain_glossy(rank, ss):
    import balls
    return balls.glossy(rank, ss, False)


def ball_canvas(rank, size, ss=4, style=None):
    """A ball from one of the sheets, resampled to `size` and ready to paste."""
    import balls
    from PIL import Image
    f = style or balls.glossy
    big = f(rank, ss).image().resize((size * ss, size * ss), Image.LANCZOS)
    c = Canvas(size, size, ss)
    a = np.asarray(big, np.float32) / 255.0
    a = np.clip(a, 0, 1)
    c.px = np.concatenate([a[..., :3] * a[..., 3:4], a[..., 3:4]], axis=-1)
    return c


# ------------------------------------------------------------ backgrounds
def _bokeh(cv, rng, n, rmin, rmax, colours, amin, amax, avoid_centre=False):
    for _ in range(n):
        x, y = rng.uniform(0, cv.w), rng.uniform(0, cv.h)
        if avoid_centre and abs(x - cv.w / 2) < cv.w * 0.3 and cv.h * 0.2 < y < cv.h * 0.8:
            x = x * 0.25 if x < cv.w / 2 else cv.w - (cv.w - x) * 0.25
        r = rng.uniform(rmin, rmax)
        col = colours[rng.integers(len(colours))]
        cv.fill(cv.circle(x, y, r), col, rng.uniform(amin, amax))


def bg_home():
    cv = Canvas(720, 1280, 2)
    rng = np.random.default_rng(1001)
    cv.fill(np.ones((cv.H, cv.W), np.float32), cv.vgrad_stops([(0, (78, 196, 255)), (560, (112, 160, 255)), (1280, (186, 112, 255))]))
    # soft light rays from the top centre
    ang = np.arctan2(cv.Y + 200, cv.X - 360)
    rays = (np.sin(ang * 18) * 0.5 + 0.5) ** 3 * np.clip(1 - cv.Y / 1100, 0, 1)
    cv.fill(rays, WHITE, 0.10)
    cv.fill(np.clip(1 - np.hypot(cv.X - 360, cv.Y - 320) / 560, 0, 1) ** 2, WHITE, 0.35)
    _bokeh(cv, rng, 38, 10, 60, [WHITE, (255, 240, 160), (200, 240, 255), (255, 190, 240)], 0.06, 0.18)
    # rolling hills of soft colour at the bottom
    for k, (yb, col, amp) in enumerate(((1040, (140, 110, 250), 26), (1110, (120, 88, 236), 34), (1190, (96, 70, 214), 22))):
        wave = yb + np.sin(cv.X / (130 + k * 40) + k * 1.7) * amp
        hill = np.clip((cv.Y - wave) * cv.ss + 0.5, 0, 1)
        cv.fill(hill, col, 0.85)
        cv.fill(np.clip((cv.Y - wave) * cv.ss + 0.5, 0, 1) * np.clip(1 - (cv.Y - wave) / 5, 0, 1), (255, 255, 255), 0.25)
    # a few blurred balls floating near the edges, clear of the top bar's controls (the coin
    # button's label and the challenge count sit at the top right)
    for (x, y, r, rank) in ((64, 180, 44, 3), (660, 300, 36, 7), (90, 820, 30, 2), (640, 930, 50, 5)):
        b = ball_canvas(rank, int(r * 2), 2, _plain_glossy)
        cv.paste(b, x - r, y - r, 0.55)
    return cv, None


def bg_game():
    cv = Canvas(720, 1280, 2)
    rng = np.random.default_rng(2002)
    cv.fill(np.ones((cv.H, cv.W), np.float32), cv.vgrad_stops([(0, (12, 18, 60)), (480, (30, 30, 100)), (900, (50, 28, 104)), (1280, (20, 14, 52))]))
    # nebula glows near the edges, centre kept calm
    for (x, y, r, col, a) in ((0, 250, 380, (60, 140, 255), 0.35), (720, 640, 420, (200, 80, 255), 0.3), (60, 1100, 360, (255, 80, 180), 0.22), (700, 60, 300, (40, 220, 255), 0.22)):
        cv.fill(np.clip(1 - np.hypot(cv.X - x, cv.Y - y) / r, 0, 1) ** 2, col, a)
    # stars
    for _ in range(220):
        x, y = rng.uniform(0, 720), rng.uniform(0, 1280)
        r = rng.choice([0.7, 0.9, 1.2, 1.6], p=[0.45, 0.3, 0.18, 0.07])
        a = rng.uniform(0.25, 0.85)
        if abs(x - 360) < 180 and 300 < y < 1000:
            a *= 0.4
        cv.fill(cv.circle(x, y, r), WHITE, a)
    for _ in range(9):
        x, y = rng.uniform(0, 720), rng.uniform(0, 1280)
        if abs(x - 360) < 200:
            x = x * 0.3 if x < 360 else 720 - (720 - x) * 0.3
        st = cv.star(x, y, 7, 1.3, 4)
        cv.fill(cv.blur(st, 0.6), WHITE, 0.8)
        cv.fill(cv.circle(x, y, 4), WHITE, 0.2)
    # faint perspective grid at the bottom where the board plays
    for i in range(-12, 13):
        x0 = 360 + i * 70
        m = cv.line([(360 + i * 22, 1000), (x0, 1300)], 1.2, False) * (cv.Y > 1000)
        cv.fill(m * np.clip((cv.Y - 1000) / 280, 0, 1), (140, 160, 255), 0.35)
    for j in range(6):
        y = 1000 + (j / 6) ** 1.7 * 300
        cv.fill((np.abs(cv.Y - y) < 0.6) * 1.0 * np.clip((cv.Y - 1000) / 280, 0, 1), (140, 160, 255), 0.35)
    # vignette
    d = np.hypot((cv.X - 360) / 360, (cv.Y - 640) / 640)
    cv.fill(np.clip(d - 0.75, 0, 1) * 1.2, (4, 4, 20), 0.6)
    return cv, None


def bg_loading():
    cv = Canvas(720, 1280, 2)
    rng = np.random.default_rng(3003)
    cv.fill(np.ones((cv.H, cv.W), np.float32), cv.vgrad_stops([(0, (60, 170, 255)), (700, (104, 120, 250)), (1280, (150, 80, 230))]))
    cv.fill(np.clip(1 - np.hypot(cv.X - 360, cv.Y - 560) / 520, 0, 1) ** 2, WHITE, 0.45)
    ang = np.arctan2(cv.Y - 560, cv.X - 360)
    rays = (np.sin(ang * 12) * 0.5 + 0.5) ** 4 * np.clip(1 - np.hypot(cv.X - 360, cv.Y - 560) / 900, 0, 1)
    cv.fill(rays, WHITE, 0.12)
    _bokeh(cv, rng, 30, 8, 40, [WHITE, (255, 240, 170), (200, 240, 255)], 0.08, 0.22)
    # a row of balls near the bottom, ranks 1..10 as a quiet pattern
    for i in range(10):
        x = 72 + i * 64
        b = ball_canvas(i + 1, 48, 2)
        cv.paste(b, x - 24 - 32 + 32, 1140 - 24 + (math.sin(i * 0.9) * 10), 0.85)
    return cv, None
