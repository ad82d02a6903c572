"""The three ball sheets: glossy classic, candy swirl and cut gem."""
import math

import numpy as np

from gfx import Canvas, darken, lighten, mix, luminance, rgb
from palette import RANK, INK

SIZE = 64
R = 30.5
C = 32.0


def numeral(cv, rank, base, cx=C, cy=C + 0.5, scale=1.0):
    s = str(rank)
    size = (29 if rank < 10 else 24) * scale
    light_ball = luminance(base) >= 0.25
    if light_ball:
        fill, edge = (30, 34, 74), (255, 255, 255)
    else:
        fill, edge = (255, 255, 255), darken(base, 0.55)
    outer = cv.text(s, cx, cy, size, stroke=2.6 * scale)
    inner = cv.text(s, cx, cy, size)
    cv.shadow(outer, 0, 1.2, 0.8, 0.35, (0, 0, 20))
    cv.fill(outer, edge, 0.95)
    cv.fill(inner, fill)


def sphere_shade(cv, base, light, dark, cx=C - 7, cy=C - 8):
    t = np.clip(np.hypot(cv.X - cx, cv.Y - cy) / (R * 1.55), 0, 1)
    cl, cb, cd = rgb(light), rgb(base), rgb(dark)
    k1 = np.clip(t / 0.5, 0, 1)[..., None]
    k2 = np.clip((t - 0.5) / 0.5, 0, 1)[..., None] ** 1.4
    col = cl * (1 - k1) + cb * k1
    col = col * (1 - k2) + cd * k2
    return col


def edge_colour(base):
    return darken(base, 0.5) if base != (255, 255, 255) else (120, 132, 168)


def shade_colours(base):
    if base == (255, 255, 255):
        return (255, 255, 255), (255, 255, 255), (196, 206, 228)
    return lighten(base, 0.45), base, darken(base, 0.32)


def glossy(rank, ss=4, with_numeral=True):
    base = RANK[rank - 1]
    cv = Canvas(SIZE, SIZE, ss)
    body = cv.circle(C, C, R)
    light, mid, dark = shade_colours(base)
    cv.fill(body, sphere_shade(cv, mid, light, dark))
    # bounce light from below
    rim = body * (1 - cv.circle(C - 2, C - 4, R - 2.5))
    cv.fill(rim * np.clip((cv.Y - C) / R, 0, 1), lighten(base, 0.5), 0.45)
    cv.fill(cv.ring(C, C, R, R - 1.6), edge_colour(base), 0.85)
    # specular highlight
    hl = cv.ellipse(C - 9, C - 14, 11, 6.5, math.radians(-28))
    cv.fill(cv.blur(hl, 0.8), (255, 255, 255), 0.85)
    cv.fill(cv.circle(C + 15, C + 12, 2.2), (255, 255, 255), 0.35)
    if with_numeral:
        numeral(cv, rank, base)
    return cv


def candy(rank, ss=4):
    base = RANK[rank - 1]
    cv = Canvas(SIZE, SIZE, ss)
    body = cv.circle(C, C, R)
    light, mid, dark = shade_colours(base)
    cv.fill(body, sphere_shade(cv, mid, light, dark, C - 4, C - 5))
    # peppermint swirl stripes
    dx, dy = cv.X - C, cv.Y - C
    th = np.arctan2(dy, dx)
    r = np.hypot(dx, dy)
    s = np.sin(6 * th + r * 0.11)
    stripes = np.clip((s - 0.2) * 3.0, 0, 1) * body
    stripe_col = (255, 255, 255) if base != (255, 255, 255) else (255, 170, 190)
    stripe_a = 0.62 if base != (255, 255, 255) else 0.6
    cv.fill(stripes * np.clip(1.5 - r / R, 0, 1), stripe_col, stripe_a)
    # centre button behind the numeral
    cv.shadow(cv.circle(C, C, 15.5), 0, 1, 1.2, 0.3)
    cv.fill(cv.circle(C, C, 15.5), cv.lgrad((C, C - 15), (C, C + 15), lighten(base, 0.15), darken(base, 0.08) if base != (255, 255, 255) else (238, 242, 252)))
    cv.fill(cv.ring(C, C, 15.5, 14.3), (255, 255, 255), 0.9)
    cv.fill(cv.ring(C, C, R, R - 1.6), edge_colour(base), 0.85)
    hl = cv.ellipse(C - 10, C - 16, 10, 5, math.radians(-30))
    cv.fill(cv.blur(hl, 0.8), (255, 255, 255), 0.8)
    numeral(cv, rank, base, scale=0.92)
    return cv


def gem(rank, ss=4):
    base = RANK[rank - 1]
    cv = Canvas(SIZE, SIZE, ss)
    n = 8
    rot = -math.pi / 2 + math.pi / n
    r_out, r_tab = R, 17.0
    lo = darken(base, 0.38) if base != (255, 255, 255) else (178, 190, 220)
    hi = lighten(base, 0.55)
    light_dir = math.radians(-130)
    body = cv.circle(C, C, r_out)
    cv.fill(body, base)
    for i in range(n):
        a0 = rot + 2 * math.pi * i / n
        a1 = rot + 2 * math.pi * (i + 1) / n
        am = (a0 + a1) / 2
        p_t0 = (C + r_tab * math.cos(a0), C + r_tab * math.sin(a0))
        p_t1 = (C + r_tab * math.cos(a1), C + r_tab * math.sin(a1))
        p_o0 = (C + (r_out + 3) * math.cos(a0), C + (r_out + 3) * math.sin(a0))
        p_o1 = (C + (r_out + 3) * math.cos(a1), C + (r_out + 3) * math.sin(a1))
        p_om = (C + (r_out + 3) * math.cos(am), C + (r_out + 3) * math.sin(am))
        for half, (pa, pb, pc) in enumerate(((p_t0, p_o0, p_om), (p_t1, p_om, p_o1))):
            ang = am + (-0.2 if half == 0 else 0.2)
            k = 0.5 + 0.5 * math.cos(ang - light_dir)
            col = mix(lo, base, min(1, k * 1.4)) if k < 0.6 else mix(base, hi, (k - 0.6) / 0.4)
            tri = cv.poly([pa, pb, pc]) * body
            cv.fill(tri, col)
        cv.fill(cv.poly([p_t0, p_om, p_t1]) * body, mix(base, hi, 0.25), 0.5)
        # facet edges
        cv.fill(cv.line([p_t0, p_o0], 0.7, False) * body, lighten(base, 0.6), 0.35)
    # table (the flat top)
    tab_pts = [(C + r_tab * math.cos(rot + 2 * math.pi * i / n), C + r_tab * math.sin(rot + 2 * math.pi * i / n)) for i in range(n)]
    tab = cv.poly(tab_pts)
    cv.fill(tab, cv.lgrad((C - 12, C - 14), (C + 12, C + 14), lighten(base, 0.35), base if base != (255, 255, 255) else (220, 228, 246)))
    cv.fill(cv.grow(tab, 0.8) * (1 - tab), lighten(base, 0.7), 0.7)
    cv.fill(cv.ring(C, C, R, R - 1.6), edge_colour(base), 0.9)
    # sparkle
    sp = cv.star(C - 14, C - 15, 6.5, 1.3, 4, rot=-90)
    cv.fill(cv.blur(sp, 0.3), (255, 255, 255), 0.95)
    numeral(cv, rank, base, scale=0.9)
    return cv


STYLES = {"Ball_01": glossy, "Ball_02": candy, "Ball_03": gem}
