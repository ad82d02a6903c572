"""The sample promotion catalogue: the studio's other (invented) apps, each with an icon and
portrait pictures drawn here, for the dev server. Nothing is downloaded or copied: every
picture is drawn from shapes, gradients and the DejaVu font with fixed seeds.

Each app has a subject drawn by one function (a pebble, a lantern, ...) that both its icon and
its pictures use, so that an app looks the same in the more-games list and in its interstitial.
"""
import math

import numpy as np
from PIL import Image

from gfx import Canvas, darken, lighten, mix, rgb
from palette import INK, WHITE
import ui

ICON = 192
PIC_W, PIC_H = 720, 1280
STUDIO = "com.bounceback"


# ------------------------------------------------------------------ the apps
# Weights (priority) decide how often each app and picture is chosen; rewards are what the
# catalogue carries to the reward board (the coins paid come from the online parameters).
APPS = [
    dict(key="pebblepilot", title="Pebble Pilot", priority=5, reward=200, icon_weight=5,
         desc="Ride the rapids as a brave little pebble. Skim, dodge, splash!",
         tagline="Skim the wildest river!", pictures=[("pebblepilot_1.jpg", 3), ("pebblepilot_2.jpg", 1)]),
    dict(key="lanterndrift", title="Lantern Drift", priority=4, reward=150, icon_weight=4,
         desc="Guide glowing paper lanterns through a quiet, starry night.",
         tagline="Light up the night sky", pictures=[("lanterndrift_1.jpg", 1)]),
    dict(key="jellyorbit", title="Jelly Orbit", priority=3, reward=150, icon_weight=3,
         desc="Spin wobbly jelly moons around a hungry little planet.",
         tagline="Keep the moons wobbling!", pictures=[("jellyorbit_1.jpg", 2), ("jellyorbit_2.jpg", 2)]),
    dict(key="cactusbloom", title="Cactus Bloom", priority=3, reward=100, icon_weight=3,
         desc="Match desert flowers in rows and make the sleepy cactus bloom.",
         tagline="Match three, watch it bloom", pictures=[("cactusbloom_1.jpg", 1)]),
    dict(key="rocketradish", title="Rocket Radish", priority=2, reward=250, icon_weight=2,
         desc="Launch radishes into orbit and grow a farm on the moon.",
         tagline="Farming, but in orbit", pictures=[("rocketradish_1.jpg", 1)]),
    dict(key="hexaharbor", title="Hexa Harbor", priority=2, reward=100, icon_weight=2,
         desc="Fit six-sided boats into the busy harbour before the tide turns.",
         tagline="A puzzle on every tide", pictures=[("hexaharbor_1.jpg", 1)]),
    dict(key="snowglobesprint", title="Snowglobe Sprint", priority=1, reward=300, icon_weight=1,
         desc="Run, slide and leap through a tiny world inside a snow globe.",
         tagline="Shake it up and run!", pictures=[("snowglobesprint_1.jpg", 1)]),
    dict(key="cometchef", title="Comet Chef", priority=2, reward=200, icon_weight=2,
         desc="Flip pancakes on passing comets for hungry astronauts.",
         tagline="Breakfast at light speed", pictures=[("cometchef_1.jpg", 1)]),
]
# One icon that stands for no particular app: the gift icon may show it and then promote any.
GENERIC_ICON = ("moregames.png", 2)


def package_of(app):
    return STUDIO + "." + app["key"]


def catalogue():
    """The catalogue in the promotion server's format ("lanscape_pic" is spelt as the game reads
    it)."""
    icons = [f"{a['key']}.png,{a['icon_weight']},{package_of(a)}" for a in APPS]
    icons.append(f"{GENERIC_ICON[0]},{GENERIC_ICON[1]}")
    apps = []
    for a in APPS:
        apps.append({
            "portrait_pic": [f"{name},{weight}" for name, weight in a["pictures"]],
            "lanscape_pic": [],
            "url": "market://details?id=" + package_of(a),
            "priority": a["priority"],
            "id": package_of(a),
            "title": a["title"],
            "desc": a["desc"],
            "reward": a["reward"],
        })
    return {"show": "true", "icon": icons, "app": apps}


# ------------------------------------------------------------------ helpers
def full(cv):
    return np.ones((cv.H, cv.W), np.float32)


def dots(cv, pts):
    """Many small discs as one mask (much cheaper than one distance field each)."""
    from PIL import ImageDraw
    m = Image.new("L", (cv.W, cv.H), 0)
    d = ImageDraw.Draw(m)
    s = cv.ss
    for (x, y, r) in pts:
        d.ellipse(((x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s), fill=255)
    return np.asarray(m, np.float32) / 255.0


def starfield(cv, rng, n, y1=None, big=0.08):
    y1 = y1 if y1 is not None else cv.h
    pts = [(rng.uniform(0, cv.w), rng.uniform(0, y1), rng.choice([0.6, 0.9, 1.3, 1.9], p=[0.4, 0.3, 0.2, 0.1]) * cv.w / 720 * 2.2)
           for _ in range(n)]
    cv.fill(dots(cv, pts), WHITE, 0.75)
    for (x, y, r) in pts[: int(n * big)]:
        st = cv.star(x, y, r * 4.5, r * 0.8, 4)
        cv.fill(st, WHITE, 0.6)


def eyes(cv, x, y, r, look=(0.25, 0.1), gap=1.25):
    """A pair of big cartoon eyes centred at (x, y), each of radius r."""
    for side in (-1, 1):
        ex = x + side * r * gap
        white = cv.circle(ex, y, r)
        cv.fill(cv.grow(white, r * 0.12), INK, 0.9)
        cv.fill(white, WHITE)
        px, py = ex + look[0] * r, y + look[1] * r
        cv.fill(cv.circle(px, py, r * 0.55), (24, 28, 60))
        cv.fill(cv.circle(px - r * 0.18, py - r * 0.2, r * 0.18), WHITE)


def smile(cv, x, y, w, width):
    cv.fill(cv.arc(x, y - w * 0.3, w * 0.6, width, 30, 150, True), (60, 20, 40))


def outlined_text(cv, s, cx, cy, size, top, bottom, edge=INK, stroke=None):
    stroke = stroke if stroke is not None else size * 0.12
    outer = cv.text(s, cx, cy, size, stroke=stroke)
    cv.shadow(outer, 0, size * 0.07, size * 0.05, 0.45, (8, 8, 40))
    cv.fill(outer, edge)
    m = cv.text(s, cx, cy, size)
    cv.fill(m, cv.vgrad(cy - size * 0.4, cy + size * 0.4, top, bottom))
    cv.fill(m * (cv.Y < cy - size * 0.08), WHITE, 0.25)


def fit_size(text, max_w, size):
    from gfx import font
    while size > 10 and font(size).getlength(text) > max_w:
        size -= 2
    return size


def image_to_canvas(img, ss):
    """A finished picture as a canvas of another supersampling, to paste."""
    w, h = img.size
    big = img.resize((w * ss, h * ss), Image.LANCZOS)
    c = Canvas(w, h, ss)
    a = np.clip(np.asarray(big, np.float32) / 255.0, 0, 1)
    c.px = np.concatenate([a[..., :3] * a[..., 3:4], a[..., 3:4]], axis=-1)
    return c


def play_button(cv, cx, cy, label="PLAY FREE", w=460, h=132):
    btn, _ = ui.button("Green", False, w, h, 48)
    cv.paste(image_to_canvas(btn.image(), cv.ss), cx - w / 2, cy - h / 2)
    size = fit_size(label, w - 90, 56)
    t = cv.text(label, cx, cy - 6, size)
    cv.fill(cv.grow(t, 3.5), (20, 90, 40))
    cv.fill(t, WHITE)


def picture_frame_text(cv, app):
    """Title, tagline and the call to action shared by every portrait picture."""
    size = fit_size(app["title"], PIC_W - 90, 96)
    outlined_text(cv, app["title"], PIC_W / 2, 150, size, (255, 255, 255), (255, 226, 120))
    tag = app["tagline"]
    t = cv.text(tag, PIC_W / 2, 250, fit_size(tag, PIC_W - 120, 40))
    cv.fill(cv.grow(t, 3), (10, 14, 44), 0.75)
    cv.fill(t, WHITE)
    play_button(cv, PIC_W / 2, PIC_H - 140)


def icon_tile(cv, top, bottom):
    """Background of an app icon: a rounded square (the corners stay transparent)."""
    tile = cv.rrect(0, 0, cv.w, cv.h, cv.w * 0.22)
    cv.fill(tile, cv.vgrad(0, cv.h, top, bottom))
    return tile


def icon_finish(cv, tile):
    """Gloss and a thin inner rim, then everything outside the tile cut away."""
    cv.fill(tile * np.clip((cv.h * 0.42 - cv.Y) / (cv.h * 0.4), 0, 1) * cv.rrect(6, 4, cv.w - 6, cv.h * 0.5, cv.w * 0.18), WHITE, 0.22)
    cv.fill(tile * (1 - cv.rrect(3, 3, cv.w - 3, cv.h - 3, cv.w * 0.2)), WHITE, 0.3)
    cv.px *= tile[..., None]


# ------------------------------------------------------------------ subjects
def pebble(cv, x, y, r, tilt=-0.2):
    body = cv.ellipse(x, y, r * 1.18, r * 0.92, tilt)
    cv.shadow(body, 0, r * 0.1, r * 0.08, 0.4)
    cv.fill(cv.grow(body, r * 0.06), (30, 40, 70))
    cv.fill(body, cv.rgrad(x - r * 0.4, y - r * 0.5, r * 2.2, (200, 212, 228), (100, 116, 146)))
    for (dx, dy, rr) in ((-0.5, 0.35, 0.12), (0.55, 0.4, 0.09), (0.2, 0.6, 0.07)):
        cv.fill(cv.circle(x + dx * r, y + dy * r, rr * r), (84, 98, 128), 0.6)
    cv.fill(cv.ellipse(x - r * 0.45, y - r * 0.5, r * 0.35, r * 0.18, -0.5), WHITE, 0.6)
    # a red scarf flying behind
    scarf = cv.soften(cv.poly([(x - r * 0.9, y + r * 0.2), (x - r * 2.0, y - r * 0.1), (x - r * 1.85, y + r * 0.35),
                               (x - r * 2.2, y + r * 0.55), (x - r * 0.85, y + r * 0.55)]), r * 0.05)
    cv.fill(cv.grow(scarf, r * 0.05), (110, 10, 30))
    cv.fill(scarf, cv.vgrad(y - r * 0.1, y + r * 0.6, (255, 90, 90), (210, 30, 60)))
    eyes(cv, x + r * 0.15, y - r * 0.1, r * 0.28, (0.35, 0.0), 1.2)
    smile(cv, x + r * 0.18, y + r * 0.42, r * 0.5, r * 0.09)


def river(cv, x0, x1, rng, flow=0.0):
    """A river flowing down between grassy banks, with foam lines."""
    w = x1 - x0
    cv.fill(full(cv), cv.vgrad(0, cv.h, (104, 196, 86), (60, 150, 70)))
    wobble = np.sin(cv.Y / (cv.h * 0.12) + flow) * w * 0.05
    water = np.clip((cv.X - (x0 + wobble)) * cv.ss, 0, 1) * np.clip(((x1 + wobble) - cv.X) * cv.ss, 0, 1)
    cv.fill(np.clip((cv.X - (x0 + wobble) + w * 0.03) * cv.ss, 0, 1) * np.clip(((x1 + wobble) - cv.X + w * 0.03) * cv.ss, 0, 1), (226, 206, 150))
    cv.fill(water, cv.vgrad(0, cv.h, (70, 196, 255), (30, 120, 220)))
    stripes = (np.sin((cv.Y * 0.05 + np.sin(cv.X * 0.03) * 2.0) + flow * 3) * 0.5 + 0.5) ** 6
    cv.fill(water * stripes, WHITE, 0.25)
    for _ in range(int(cv.h / 40)):
        fx, fy = rng.uniform(x0 + w * 0.1, x1 - w * 0.1), rng.uniform(0, cv.h)
        ln = rng.uniform(cv.h * 0.03, cv.h * 0.07)
        cv.fill(cv.line([(fx, fy), (fx + rng.uniform(-4, 4), fy + ln)], max(1.5, cv.w / 180)) * water, WHITE, 0.55)
    return water


def rock(cv, x, y, r):
    m = cv.soften(cv.poly([(x - r, y + r * 0.3), (x - r * 0.6, y - r * 0.6), (x + r * 0.2, y - r * 0.8), (x + r, y - r * 0.1), (x + r * 0.8, y + r * 0.5), (x - r * 0.2, y + r * 0.7)]), r * 0.12)
    cv.fill(cv.blur(m, r * 0.25), WHITE, 0.6)  # foam around it
    cv.fill(cv.grow(m, r * 0.06), (40, 44, 60))
    cv.fill(m, cv.vgrad(y - r, y + r, (170, 170, 180), (100, 100, 116)))
    cv.fill(m * (cv.Y < y - r * 0.2), WHITE, 0.25)


def lantern(cv, x, y, h, hue=(255, 150, 60), glow=True):
    w = h * 0.72
    if glow:
        cv.fill(np.clip(1 - np.hypot(cv.X - x, cv.Y - y) / (h * 1.3), 0, 1) ** 2, (255, 200, 110), 0.55)
    body = cv.rrect(x - w / 2, y - h / 2, x + w / 2, y + h / 2, w * 0.42)
    cv.fill(cv.grow(body, h * 0.025), darken(hue, 0.55))
    cv.fill(body, cv.rgrad(x, y + h * 0.1, h * 0.8, (255, 244, 190), hue))
    for k in (-0.25, 0, 0.25):
        cv.fill(cv.line([(x + k * w, y - h * 0.45), (x + k * w * 1.3, y), (x + k * w, y + h * 0.45)], max(1.0, h * 0.02), False) * body, darken(hue, 0.3), 0.5)
    cv.fill(cv.rrect(x - w * 0.3, y - h / 2 - h * 0.06, x + w * 0.3, y - h / 2 + h * 0.04, h * 0.03), (120, 40, 20))
    cv.fill(cv.rrect(x - w * 0.25, y + h / 2 - h * 0.04, x + w * 0.25, y + h / 2 + h * 0.06, h * 0.03), (120, 40, 20))
    cv.fill(cv.ellipse(x - w * 0.18, y - h * 0.18, w * 0.1, h * 0.16), WHITE, 0.45)


def planet(cv, x, y, r):
    p = cv.circle(x, y, r)
    cv.fill(cv.blur(p, r * 0.15), (120, 255, 170), 0.5)
    cv.fill(cv.grow(p, r * 0.04), (20, 70, 50))
    cv.fill(p, cv.rgrad(x - r * 0.4, y - r * 0.4, r * 2, (170, 255, 150), (40, 170, 110)))
    for (dx, dy, rr) in ((-0.4, 0.3, 0.22), (0.45, -0.35, 0.15), (0.3, 0.5, 0.12)):
        cv.fill(cv.circle(x + dx * r, y + dy * r, rr * r) * p, (30, 140, 90), 0.6)
    eyes(cv, x, y - r * 0.12, r * 0.16, (0.1, 0.2), 1.5)
    smile(cv, x, y + r * 0.38, r * 0.5, r * 0.07)


def jelly(cv, x, y, r, colour):
    m = cv.soften(np.maximum(cv.ellipse(x, y, r, r * 0.85), cv.ellipse(x, y + r * 0.35, r * 1.05, r * 0.5)), r * 0.05)
    cv.shadow(m, 0, r * 0.1, r * 0.1, 0.35)
    cv.fill(cv.grow(m, r * 0.06), darken(colour, 0.5), 0.9)
    cv.fill(m, cv.vgrad(y - r, y + r, lighten(colour, 0.35), colour), 0.92)
    cv.fill(cv.ellipse(x - r * 0.35, y - r * 0.45, r * 0.3, r * 0.16, -0.4), WHITE, 0.75)
    cv.fill(cv.circle(x + r * 0.5, y - r * 0.4, r * 0.08), WHITE, 0.7)
    eyes(cv, x, y, r * 0.2, (0.0, 0.25), 1.4)


def cactus(cv, x, y, h, bloom=True):
    w = h * 0.3
    green_t, green_b = (120, 210, 110), (40, 140, 70)
    trunk = cv.rrect(x - w / 2, y - h / 2, x + w / 2, y + h / 2, w / 2)
    arm_l = np.maximum(cv.rrect(x - w * 1.5, y - h * 0.1, x - w * 0.3, y + h * 0.08, w * 0.22), cv.rrect(x - w * 1.5, y - h * 0.32, x - w * 1.05, y + h * 0.05, w * 0.22))
    arm_r = np.maximum(cv.rrect(x + w * 0.3, y + h * 0.02, x + w * 1.4, y + h * 0.2, w * 0.22), cv.rrect(x + w * 0.95, y - h * 0.22, x + w * 1.4, y + h * 0.18, w * 0.22))
    body = np.maximum.reduce([trunk, arm_l, arm_r])
    cv.shadow(body, 0, h * 0.02, h * 0.02, 0.35)
    cv.fill(cv.grow(body, h * 0.012), (20, 70, 40))
    cv.fill(body, cv.lgrad((x - w, y), (x + w, y), green_t, green_b))
    for k in (-0.2, 0.0, 0.2):
        cv.fill(cv.line([(x + k * w, y - h * 0.42), (x + k * w, y + h * 0.45)], max(1.0, h * 0.01), False) * trunk, (30, 110, 60), 0.5)
    eyes(cv, x, y - h * 0.15, w * 0.16, (0.0, 0.1), 1.3)
    smile(cv, x, y + h * 0.0, w * 0.35, w * 0.05)
    if bloom:
        flower(cv, x, y - h / 2, w * 0.55, (255, 110, 170))


def flower(cv, x, y, r, colour):
    petals = np.zeros((cv.H, cv.W), np.float32)
    for i in range(5):
        a = i * 2 * math.pi / 5 - math.pi / 2
        petals = np.maximum(petals, cv.ellipse(x + math.cos(a) * r * 0.55, y + math.sin(a) * r * 0.55, r * 0.5, r * 0.32, a))
    cv.fill(cv.grow(petals, r * 0.06), darken(colour, 0.5))
    cv.fill(petals, cv.rgrad(x, y, r * 1.1, lighten(colour, 0.5), colour))
    cv.fill(cv.circle(x, y, r * 0.28), (255, 214, 60))


def radish(cv, x, y, r, flame=True):
    if flame:
        fl = cv.soften(cv.poly([(x - r * 0.45, y + r * 0.7), (x, y + r * 2.6), (x + r * 0.45, y + r * 0.7)]), r * 0.1)
        cv.fill(cv.blur(fl, r * 0.25), (255, 160, 40), 0.8)
        cv.fill(fl, cv.vgrad(y + r * 0.6, y + r * 2.6, (255, 250, 190), (255, 110, 30)))
    body = cv.soften(np.maximum(cv.circle(x, y, r), cv.poly([(x - r * 0.6, y + r * 0.6), (x, y + r * 1.5), (x + r * 0.6, y + r * 0.6)])), r * 0.08)
    leaves = np.maximum.reduce([cv.ellipse(x - r * 0.45, y - r * 1.25, r * 0.22, r * 0.55, -0.4),
                                cv.ellipse(x, y - r * 1.4, r * 0.22, r * 0.6, 0.0),
                                cv.ellipse(x + r * 0.45, y - r * 1.25, r * 0.22, r * 0.55, 0.4)])
    cv.fill(cv.grow(leaves, r * 0.06), (20, 80, 40))
    cv.fill(leaves, cv.vgrad(y - r * 2, y - r * 0.7, (140, 230, 110), (50, 160, 70)))
    cv.shadow(body, 0, r * 0.08, r * 0.08, 0.35)
    cv.fill(cv.grow(body, r * 0.06), (110, 10, 60))
    cv.fill(body, cv.rgrad(x - r * 0.35, y - r * 0.35, r * 1.8, (255, 130, 190), (210, 30, 110)))
    cv.fill(cv.ellipse(x - r * 0.4, y - r * 0.45, r * 0.25, r * 0.14, -0.6), WHITE, 0.6)
    # a round window, as rockets have
    cv.fill(cv.circle(x, y + r * 0.05, r * 0.34), (230, 230, 245))
    cv.fill(cv.circle(x, y + r * 0.05, r * 0.26), cv.vgrad(y - r * 0.2, y + r * 0.3, (150, 220, 255), (40, 120, 220)))
    cv.fill(cv.circle(x - r * 0.08, y - r * 0.05, r * 0.07), WHITE, 0.8)


def hexagon(cx, cy, r, rot=0.0):
    return [(cx + r * math.cos(rot + i * math.pi / 3), cy + r * math.sin(rot + i * math.pi / 3)) for i in range(6)]


def boat(cv, x, y, s, sail=(255, 255, 255), hull=(200, 70, 50)):
    h = cv.soften(cv.poly([(x - s, y), (x + s, y), (x + s * 0.7, y + s * 0.45), (x - s * 0.7, y + s * 0.45)]), s * 0.05)
    cv.fill(cv.grow(h, s * 0.06), darken(hull, 0.5))
    cv.fill(h, cv.vgrad(y, y + s * 0.45, lighten(hull, 0.2), hull))
    mast = cv.rrect(x - s * 0.04, y - s * 1.3, x + s * 0.04, y, s * 0.02)
    cv.fill(mast, (90, 60, 40))
    sl = cv.soften(cv.poly([(x + s * 0.08, y - s * 1.25), (x + s * 0.85, y - s * 0.1), (x + s * 0.08, y - s * 0.1)]), s * 0.04)
    cv.fill(cv.grow(sl, s * 0.05), (60, 70, 110))
    cv.fill(sl, cv.lgrad((x, y - s), (x + s, y), WHITE, sail))


def snow_globe(cv, x, y, r, rng, runner=True):
    base = cv.rrect(x - r * 0.85, y + r * 0.72, x + r * 0.85, y + r * 1.15, r * 0.15)
    cv.shadow(base, 0, r * 0.05, r * 0.05, 0.4)
    cv.fill(cv.grow(base, r * 0.03), (70, 30, 20))
    cv.fill(base, cv.vgrad(y + r * 0.72, y + r * 1.15, (220, 120, 70), (150, 60, 30)))
    cv.fill(cv.rrect(x - r * 0.75, y + r * 0.85, x + r * 0.75, y + r * 0.92, r * 0.03), (255, 210, 120), 0.8)
    glass = cv.circle(x, y, r)
    inside = glass * (cv.Y < y + r * 0.78)
    cv.fill(inside, cv.vgrad(y - r, y + r, (120, 200, 255), (60, 120, 230)))
    hill = inside * np.clip((cv.Y - (y + r * 0.3 + np.sin((cv.X - x) / r * 2.2) * r * 0.12)) * cv.ss, 0, 1)
    cv.fill(hill, cv.vgrad(y, y + r, WHITE, (210, 226, 250)))
    # two little pines
    for (px, sc) in ((x - r * 0.5, 0.9), (x + r * 0.55, 0.7)):
        tree = cv.poly([(px, y - r * 0.2 * sc), (px - r * 0.18 * sc, y + r * 0.3), (px + r * 0.18 * sc, y + r * 0.3)])
        cv.fill(tree * inside, (40, 130, 90))
    if runner:
        rx, ry, s = x + r * 0.05, y + r * 0.12, r * 0.2
        head = cv.circle(rx, ry - s * 1.1, s * 0.35)
        torso = cv.line([(rx, ry - s * 0.75), (rx - s * 0.15, ry)], s * 0.28)
        legs = np.maximum(cv.line([(rx - s * 0.15, ry), (rx + s * 0.45, ry + s * 0.5)], s * 0.22), cv.line([(rx - s * 0.15, ry), (rx - s * 0.6, ry + s * 0.35)], s * 0.22))
        arms = np.maximum(cv.line([(rx, ry - s * 0.55), (rx + s * 0.55, ry - s * 0.8)], s * 0.2), cv.line([(rx, ry - s * 0.55), (rx - s * 0.5, ry - s * 0.25)], s * 0.2))
        fig = np.maximum.reduce([head, torso, legs, arms])
        cv.fill(cv.grow(fig, s * 0.08), (40, 20, 40))
        cv.fill(fig, (255, 90, 80))
        cv.fill(head, (255, 214, 170))
    flakes = [(x + rng.uniform(-r, r) * 0.85, y + rng.uniform(-r, r * 0.6), rng.uniform(0.8, 2.0) * r / 90) for _ in range(40)]
    cv.fill(dots(cv, flakes) * glass, WHITE, 0.9)
    cv.fill(cv.ring(x, y, r, r * 0.96), WHITE, 0.6)
    cv.fill(cv.arc(x, y, r * 0.82, r * 0.07, 200, 250, True) * glass, WHITE, 0.55)
    cv.fill(cv.circle(x - r * 0.45, y - r * 0.62, r * 0.06), WHITE, 0.7)


def comet(cv, x, y, r, angle=-0.5, colour=(120, 200, 255)):
    ca, sa = math.cos(angle), math.sin(angle)
    tail = cv.soften(cv.poly([(x - sa * r * 0.8, y + ca * r * 0.8), (x - ca * r * 6, y - sa * r * 6), (x + sa * r * 0.8, y - ca * r * 0.8)]), r * 0.3)
    cv.fill(cv.blur(tail, r * 0.4), colour, 0.7)
    cv.fill(tail, lighten(colour, 0.5), 0.5)
    head = cv.circle(x, y, r)
    cv.fill(cv.blur(head, r * 0.5), WHITE, 0.8)
    cv.fill(head, cv.rgrad(x - r * 0.3, y - r * 0.3, r * 1.5, WHITE, colour))


def pan_with_pancake(cv, x, y, s, flip=0.3):
    handle = cv.rrect(x + s * 0.9, y - s * 0.1, x + s * 2.1, y + s * 0.12, s * 0.1)
    pan = cv.ellipse(x, y, s, s * 0.32)
    cv.shadow(np.maximum(pan, handle), 0, s * 0.05, s * 0.05, 0.35)
    cv.fill(cv.grow(handle, s * 0.03), (20, 20, 30))
    cv.fill(handle, (70, 60, 60))
    cv.fill(cv.grow(pan, s * 0.04), (20, 20, 30))
    cv.fill(pan, cv.vgrad(y - s * 0.3, y + s * 0.3, (120, 120, 140), (50, 50, 66)))
    py = y - s * 0.9
    cake = cv.ellipse(x - s * 0.1, py, s * 0.7, s * 0.7 * (0.25 + flip), 0.25)
    cv.fill(cv.grow(cake, s * 0.04), (120, 60, 10))
    cv.fill(cake, cv.vgrad(py - s * 0.3, py + s * 0.3, (255, 220, 130), (230, 150, 50)))
    cv.fill(cv.rrect(x - s * 0.3, py - s * 0.12, x + s * 0.1, py + s * 0.02, s * 0.05) * cake, (255, 250, 220), 0.9)


def chef_hat(cv, x, y, s):
    puffs = np.maximum.reduce([cv.circle(x - s * 0.45, y - s * 0.2, s * 0.42), cv.circle(x + s * 0.45, y - s * 0.2, s * 0.42),
                               cv.circle(x, y - s * 0.5, s * 0.5)])
    band = cv.rrect(x - s * 0.62, y - s * 0.1, x + s * 0.62, y + s * 0.45, s * 0.08)
    hat = np.maximum(puffs, band)
    cv.shadow(hat, 0, s * 0.05, s * 0.05, 0.35)
    cv.fill(cv.grow(hat, s * 0.05), (60, 70, 110))
    cv.fill(hat, cv.vgrad(y - s, y + s * 0.45, WHITE, (214, 222, 240)))
    cv.fill(cv.rrect(x - s * 0.62, y + s * 0.12, x + s * 0.62, y + s * 0.2, s * 0.02), (230, 80, 90))


# ------------------------------------------------------------------ icons
def _icon(app_key):
    cv = Canvas(ICON, ICON)
    c = ICON / 2
    rng = np.random.default_rng(sum(map(ord, app_key)))
    if app_key == "pebblepilot":
        tile = icon_tile(cv, (80, 200, 255), (30, 110, 220))
        stripes = (np.sin(cv.Y * 0.12 + np.sin(cv.X * 0.05) * 2) * 0.5 + 0.5) ** 6
        cv.fill(tile * stripes, WHITE, 0.3)
        pebble(cv, c + 14, c + 6, 48)
    elif app_key == "lanterndrift":
        tile = icon_tile(cv, (40, 40, 110), (90, 50, 150))
        starfield(cv, rng, 30)
        lantern(cv, c, c + 4, 118)
    elif app_key == "jellyorbit":
        tile = icon_tile(cv, (30, 30, 90), (60, 30, 120))
        starfield(cv, rng, 24)
        cv.fill(cv.ring(c, c + 8, 84, 80) * (cv.Y > c), WHITE, 0.5)
        planet(cv, c, c + 8, 50)
        jelly(cv, c + 58, c - 50, 24, (255, 120, 200))
    elif app_key == "cactusbloom":
        tile = icon_tile(cv, (255, 196, 120), (255, 120, 110))
        cv.fill(tile * np.clip((cv.Y - (150 + np.sin(cv.X / 30) * 6)) * cv.ss, 0, 1), (240, 190, 110))
        cactus(cv, c, c + 14, 120)
    elif app_key == "rocketradish":
        tile = icon_tile(cv, (110, 190, 255), (40, 60, 170))
        cv.fill(cv.circle(150, 44, 22), (250, 250, 230))
        radish(cv, c - 6, c - 14, 38)
    elif app_key == "hexaharbor":
        tile = icon_tile(cv, (70, 200, 230), (20, 110, 190))
        hx = cv.soften(cv.poly(hexagon(c, c + 18, 70, math.pi / 6)), 3)
        cv.fill(cv.grow(hx, 3), (180, 140, 70))
        cv.fill(hx, cv.vgrad(c - 50, c + 90, (255, 232, 160), (230, 190, 110)))
        boat(cv, c - 4, c + 24, 48, (255, 230, 140))
    elif app_key == "snowglobesprint":
        tile = icon_tile(cv, (50, 60, 140), (110, 80, 190))
        snow_globe(cv, c, c - 10, 66, rng)
    elif app_key == "cometchef":
        tile = icon_tile(cv, (90, 50, 170), (40, 20, 90))
        starfield(cv, rng, 26)
        comet(cv, 150, 46, 12, -2.6)
        chef_hat(cv, c, c + 20, 64)
    elif app_key == "moregames":
        tile = icon_tile(cv, (255, 200, 90), (255, 120, 40))
        cols = [((120, 220, 255), (40, 120, 230)), ((200, 150, 255), (120, 70, 220)),
                ((140, 236, 150), (40, 170, 90)), ((255, 140, 160), (220, 50, 90))]
        for i, (t, b) in enumerate(cols):
            x0, y0 = 34 + (i % 2) * 66, 34 + (i // 2) * 66
            sq = cv.rrect(x0, y0, x0 + 58, y0 + 58, 16)
            cv.shadow(sq, 0, 2, 2, 0.3)
            cv.fill(cv.grow(sq, 2), (120, 50, 10), 0.7)
            cv.fill(sq, cv.vgrad(y0, y0 + 58, t, b))
            cv.fill(cv.rrect(x0 + 6, y0 + 4, x0 + 52, y0 + 22, 8), WHITE, 0.3)
        plus = np.maximum(cv.rrect(c - 7, c - 26, c + 7, c + 26, 4), cv.rrect(c - 26, c - 7, c + 26, c + 7, 4))
        cv.fill(cv.grow(plus, 3), (120, 50, 10))
        cv.fill(plus, WHITE)
    else:
        raise KeyError(app_key)
    icon_finish(cv, tile)
    return cv


def icon(app_key):
    return _icon(app_key).image()


# ------------------------------------------------------------------ pictures
def _scene(key, variant, cv, rng):
    W, H = cv.w, cv.h
    if key == "pebblepilot":
        if variant == 0:
            river(cv, 90, 630, rng)
            for (x, y, r) in ((200, 470, 50), (540, 640, 60), (300, 930, 44), (560, 1010, 36)):
                rock(cv, x, y, r)
            log = cv.rrect(380, 380, 640, 430, 24)
            cv.fill(cv.grow(log, 3), (70, 40, 20))
            cv.fill(log, cv.vgrad(380, 430, (190, 130, 70), (130, 80, 40)))
            for k in range(3):
                cv.fill(cv.line([(420 + k * 70, 395), (460 + k * 70, 395)], 3), (100, 60, 30), 0.6)
            cv.fill(cv.blur(cv.ellipse(360, 820, 60, 200), 18) * 1.0, WHITE, 0.35)  # foam trail
            pebble(cv, 360, 720, 96)
        else:
            # over the waterfall at sunset
            cv.fill(full(cv), cv.vgrad_stops([(0, (255, 170, 110)), (500, (255, 120, 140)), (900, (120, 90, 200)), (1280, (40, 40, 110))]))
            cv.fill(cv.circle(560, 480, 120), (255, 240, 180), 0.9)
            cliff = cv.poly([(0, 820), (440, 820), (470, 1280), (0, 1280)])
            cv.fill(cliff, cv.vgrad(820, 1280, (80, 140, 70), (30, 70, 40)))
            fall = cv.poly([(130, 800), (440, 800), (470, 1280), (160, 1280)])
            cv.fill(fall, cv.vgrad(800, 1280, (120, 210, 255), (230, 250, 255)))
            streaks = (np.sin(cv.X * 0.2) * 0.5 + 0.5) ** 4
            cv.fill(fall * streaks, WHITE, 0.5)
            cv.fill(cv.blur(cv.ellipse(300, 1250, 260, 70), 20), WHITE, 0.8)
            for i in range(9):
                a = -0.5 - i * 0.12
                cv.fill(cv.circle(330 + math.cos(a) * 120 * (1 + i * 0.1), 760 - i * 22, 8 - i * 0.6), WHITE, 0.7)
            pebble(cv, 470, 620, 90, 0.4)
    elif key == "lanterndrift":
        cv.fill(full(cv), cv.vgrad_stops([(0, (16, 18, 60)), (700, (50, 36, 110)), (1100, (110, 60, 140)), (1280, (160, 90, 130))]))
        starfield(cv, rng, 160, 900)
        for k, (col, yb) in enumerate((((40, 30, 80), 1000), ((24, 20, 56), 1090))):
            ridge = np.clip((cv.Y - (yb + np.sin(cv.X / (90 + k * 50) + k) * 60 + np.sin(cv.X / 33) * 12)) * cv.ss, 0, 1)
            cv.fill(ridge, col)
        for (x, y, h) in ((120, 460, 90), (600, 400, 80), (520, 860, 70), (170, 900, 60), (640, 640, 54), (80, 680, 48), (330, 360, 44)):
            lantern(cv, x, y, h, (255, 140 + int(h) % 40, 60))
        lantern(cv, 360, 640, 260)
    elif key == "jellyorbit":
        cv.fill(full(cv), cv.vgrad_stops([(0, (20, 16, 60)), (640, (50, 30, 110)), (1280, (18, 14, 50))]))
        starfield(cv, rng, 180)
        if variant == 0:
            orbit = np.abs(np.hypot((cv.X - 360) / 290, (cv.Y - 680) / 120) - 1) < 0.012
            cv.fill(orbit * 1.0, WHITE, 0.45)
            jelly(cv, 110, 700, 60, (255, 120, 200))
            planet(cv, 360, 680, 170)
            jelly(cv, 600, 600, 74, (90, 220, 255))
            jelly(cv, 420, 880, 52, (255, 200, 80))
        else:
            planet(cv, 190, 560, 150)
            orbit = np.abs(np.hypot((cv.X - 300) / 330, (cv.Y - 760) / 200) - 1) < 0.01
            cv.fill(orbit * 1.0, WHITE, 0.4)
            jelly(cv, 450, 840, 140, (255, 120, 200))
            jelly(cv, 600, 430, 54, (130, 240, 160))
    elif key == "cactusbloom":
        cv.fill(full(cv), cv.vgrad_stops([(0, (255, 200, 130)), (600, (255, 150, 130)), (1280, (230, 110, 120))]))
        cv.fill(cv.circle(560, 420, 90), (255, 244, 200), 0.9)
        dune = np.clip((cv.Y - (980 + np.sin(cv.X / 120) * 40)) * cv.ss, 0, 1)
        cv.fill(dune, cv.vgrad(940, 1280, (250, 200, 120), (220, 150, 90)))
        board = cv.rrect(70, 330, 650, 850, 40)
        cv.shadow(board, 0, 8, 8, 0.4)
        cv.fill(cv.grow(board, 4), (120, 60, 40))
        cv.fill(board, (255, 236, 200), 0.92)
        colours = [(255, 110, 170), (255, 200, 60), (140, 120, 255), (90, 210, 255), (255, 140, 80)]
        for j in range(5):
            for i in range(5):
                x, y = 130 + i * 115, 390 + j * 100
                cell = cv.rrect(x - 48, y - 44, x + 48, y + 44, 18)
                cv.fill(cell, (246, 214, 170))
                flower(cv, x, y, 34, colours[int(rng.integers(5))])
        cactus(cv, 610, 960, 190)
    elif key == "rocketradish":
        cv.fill(full(cv), cv.vgrad_stops([(0, (14, 18, 60)), (500, (40, 60, 150)), (1000, (110, 180, 255)), (1280, (170, 220, 255))]))
        starfield(cv, rng, 120, 600)
        cv.fill(cv.circle(560, 380, 110), cv.rgrad(520, 340, 200, (255, 255, 240), (210, 210, 200)))
        for (x, y, r) in ((530, 350, 20), (600, 420, 14), (580, 330, 10)):
            cv.fill(cv.circle(x, y, r), (180, 180, 170), 0.8)
        for (x, y, s) in ((120, 1100, 1.0), (560, 1160, 1.3), (300, 1220, 0.9)):
            cl = np.maximum.reduce([cv.circle(x, y, 60 * s), cv.circle(x + 70 * s, y + 10 * s, 50 * s), cv.circle(x - 70 * s, y + 14 * s, 44 * s)])
            cv.fill(cl, WHITE, 0.92)
        radish(cv, 330, 650, 110)
    elif key == "hexaharbor":
        cv.fill(full(cv), cv.vgrad(0, H, (80, 210, 240), (20, 100, 190)))
        waves = (np.sin(cv.X * 0.05 + np.sin(cv.Y * 0.02) * 3) * 0.5 + 0.5) ** 8
        cv.fill(waves, WHITE, 0.25)
        r = 86
        for j in range(4):
            for i in range(5):
                # flat-topped hexagons: columns 1.5 r apart, odd columns half a row lower
                cx = 104 + i * r * 1.5
                cy = 390 + j * r * math.sqrt(3) + (r * math.sqrt(3) / 2 if i % 2 else 0)
                if (i * 7 + j * 3) % 5 == 0:
                    continue
                hx = cv.soften(cv.poly(hexagon(cx, cy, r * 0.9)), 2)
                cv.fill(cv.grow(hx, 2), (150, 120, 70))
                land = (i + j) % 3 == 0
                cv.fill(hx, cv.vgrad(cy - r, cy + r, (160, 230, 120), (80, 170, 80)) if land else cv.vgrad(cy - r, cy + r, (255, 236, 170), (236, 200, 120)))
        for (x, y, s, sail) in ((233, 500, 56, (255, 230, 140)), (491, 650, 62, (255, 160, 160)), (362, 800, 50, (160, 220, 255))):
            boat(cv, x, y, s, sail)
        lh = cv.rrect(560, 960, 620, 1100, 10)
        cv.fill(cv.grow(lh, 3), (60, 30, 30))
        cv.fill(lh, (250, 250, 250))
        for k in range(3):
            cv.fill(cv.rrect(560, 980 + k * 40, 620, 996 + k * 40, 0) * lh, (230, 60, 60))
        cv.fill(np.clip(1 - np.hypot(cv.X - 590, cv.Y - 945) / 90, 0, 1) ** 2, (255, 240, 150), 0.8)
    elif key == "snowglobesprint":
        cv.fill(full(cv), cv.vgrad_stops([(0, (30, 40, 110)), (800, (90, 70, 170)), (1280, (40, 30, 90))]))
        flakes = [(rng.uniform(0, W), rng.uniform(0, H), rng.uniform(1.5, 4.5)) for _ in range(160)]
        cv.fill(dots(cv, flakes), WHITE, 0.6)
        snow_globe(cv, 360, 660, 270, rng)
    elif key == "cometchef":
        cv.fill(full(cv), cv.vgrad_stops([(0, (40, 20, 90)), (640, (90, 40, 150)), (1280, (30, 14, 70))]))
        starfield(cv, rng, 180)
        comet(cv, 560, 420, 36, -2.6, (255, 180, 120))
        comet(cv, 160, 760, 24, -2.4, (140, 220, 255))
        comet(cv, 600, 980, 18, -2.8, (200, 160, 255))
        pan_with_pancake(cv, 330, 830, 150)
        chef_hat(cv, 330, 470, 110)
    else:
        raise KeyError(key)


def picture(app, index):
    cv = Canvas(PIC_W, PIC_H, 2)
    rng = np.random.default_rng(7000 + sum(map(ord, app["key"])) * 10 + index)
    _scene(app["key"], index, cv, rng)
    picture_frame_text(cv, app)
    return cv.image().convert("RGB")
