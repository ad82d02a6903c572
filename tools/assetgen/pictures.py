"""Challenge pictures, opening-set pictures and theme previews."""
import math

import numpy as np

import balls
from gfx import Canvas, darken, lighten, rgb
from palette import INK, RANK, WHITE
from field import ball_canvas, mini_ball, _outlined
import field
import ui

TILE = 160


def tile(top, bottom):
    cv = Canvas(TILE, TILE)
    body = cv.rrect(6, 6, TILE - 6, TILE - 8, 30)
    cv.shadow(body, 0, 3, 3, 0.35)
    cv.fill(cv.grow(body, 2.5), darken(bottom, 0.45))
    cv.fill(body, cv.vgrad(6, TILE - 8, top, bottom))
    cv.fill(cv.rrect(16, 11, TILE - 16, 48, 16), cv.vgrad(11, 48, (255, 255, 255, 80), (255, 255, 255, 6)))
    return cv


def board(cv, cx, y, w=96, h=18):
    m = cv.rrect(cx - w / 2, y, cx + w / 2, y + h, h / 2)
    cv.shadow(m, 0, 2, 1.5, 0.35)
    cv.fill(cv.grow(m, 2), (10, 30, 80))
    cv.fill(m, cv.vgrad(y, y + h, (120, 230, 255), (30, 140, 240)))
    for x0, x1 in ((cx - w / 2, cx - w / 2 + 14), (cx + w / 2 - 14, cx + w / 2)):
        cv.fill(cv.rrect(x0, y, x1, y + h, h / 2) * m, cv.vgrad(y, y + h, (255, 210, 80), (240, 130, 20)))
    cv.fill(cv.rrect(cx - w / 2 + 6, y + 2, cx + w / 2 - 6, y + 6, 2), WHITE, 0.55)


def dotted_arc(cv, pts, r=2.6, a=0.9):
    for (x, y) in pts:
        cv.fill(cv.circle(x, y, r), WHITE, a)


def bounce_path(x0, y0, xb, yb, x1, y1, n=7):
    out = []
    for i in range(1, n):
        t = i / n
        out.append((x0 + (xb - x0) * t, y0 + (yb - y0) * t * t))
    for i in range(1, n):
        t = i / n
        out.append((xb + (x1 - xb) * t, yb + (y1 - yb) * (1 - (1 - t) ** 2)))
    return out


def put_ball(cv, rank, x, y, size, style=None):
    cv.paste(ball_canvas(rank, size, cv.ss, style), x - size / 2, y - size / 2)


def put(cv, other, x, y):
    cv.paste(other, x - other.w / 2, y - other.h / 2)


def count_badge(cv, text, x, y, colour=(255, 90, 70)):
    t = cv.text(text, x, y, 22)
    _outlined(cv, t, WHITE, darken(colour, 0.4), 3)


def challenge(i):
    cols = [((120, 210, 255), (50, 120, 230)), ((200, 150, 255), (120, 70, 220)),
            ((140, 236, 150), (40, 170, 90)), ((120, 210, 255), (50, 120, 230)),
            ((110, 220, 255), (30, 140, 220)), ((255, 200, 120), (240, 120, 50)),
            ((120, 255, 220), (20, 170, 150)), ((120, 210, 255), (50, 120, 230)),
            ((255, 226, 110), (240, 150, 30)), ((255, 170, 120), (236, 90, 50))][i]
    cv = tile(*cols)
    if i in (0, 3, 7):
        # bounce any ball: one, three or many balls coming off the board
        board(cv, 80, 118)
        n = {0: 1, 3: 3, 7: 5}[i]
        dotted_arc(cv, bounce_path(40, 34, 80, 112, 120, 40, 6))
        spots = [(112, 48, 2), (52, 44, 4), (118, 84, 7), (36, 78, 3), (84, 32, 5)][:n]
        if n == 1:
            spots = [(116, 48, 2)]
        for (x, y, rk) in spots:
            put_ball(cv, rk, x, y, 34)
        count_badge(cv, {0: "x100", 3: "x300", 7: "x800"}[i], 80, 146)
    elif i in (2, 5):
        right = i == 2
        board(cv, 80, 112, 110)
        side = 80 + (30 if right else -30)
        half = cv.rrect(80 if right else 25, 112, 135 if right else 80, 130, 9)
        cv.fill(half, (255, 255, 120), 0.55)
        dotted_arc(cv, bounce_path(side - (-40 if right else 40) * 0.0 + (0 if right else 0), 30, side, 104, side + (30 if right else -30), 36, 5))
        put_ball(cv, 4 if right else 6, side + (24 if right else -24), 44, 34)
        ar = (cv.soften(cv.poly([(96, 134), (124, 134), (124, 126), (140, 140), (124, 154), (124, 146), (96, 146)]), 1) if right else
              cv.soften(cv.poly([(64, 134), (36, 134), (36, 126), (20, 140), (36, 154), (36, 146), (64, 146)]), 1))
        _outlined(cv, ar, (255, 240, 120), INK, 2.2)
    elif i == 1:
        tool = field.tool_rank_up()[0]
        put(cv, _scale(tool, 84), 92, 74)
        put_ball(cv, 3, 38, 112, 36)
        dotted_arc(cv, [(52, 100), (60, 92), (68, 86)])
    elif i == 4:
        tool = field.tool_double_ball()[0]
        put(cv, _scale(tool, 84), 92, 74)
        put_ball(cv, 4, 36, 116, 34)
        dotted_arc(cv, [(50, 104), (58, 96), (66, 90)])
    elif i in (6, 9):
        frm, to = (4, 5) if i == 6 else (5, 6)
        put_ball(cv, frm, 44, 104, 44)
        put_ball(cv, to, 106, 62, 62)
        _outlined(cv, cv.soften(cv.poly([(62, 92), (72, 60), (64, 62), (80, 44), (88, 68), (80, 64), (72, 96)]), 1.0), (255, 240, 120), INK, 2.2)
        sp = cv.star(128, 36, 10, 2.2, 4)
        cv.fill(sp, WHITE, 0.95)
    elif i == 8:
        for (x, y, s) in ((52, 96, 62), (104, 70, 72), (96, 118, 44)):
            put(cv, ui.gold_star(s), x, y)
        count_badge(cv, "x500", 80, 146)
    return cv


def _scale(cv_in, size):
    from PIL import Image
    img = cv_in.image().resize((size, size), Image.LANCZOS)
    big = img.resize((size * cv_in.ss, size * cv_in.ss), Image.LANCZOS)
    c = Canvas(size, size, cv_in.ss)
    a = np.clip(np.asarray(big, np.float32) / 255.0, 0, 1)
    c.px = np.concatenate([a[..., :3] * a[..., 3:4], a[..., 3:4]], axis=-1)
    return c


OPENING_SETS = [
    [(50, 1)], [(25, 1), (25, 2)], [(20, 1), (20, 2), (10, 3)], [(15, 2), (25, 3), (5, 4)],
    [(20, 3), (20, 4)], [(15, 3), (20, 4), (5, 5)], [(15, 3), (15, 4), (15, 5)],
    [(20, 4), (25, 5)], [(25, 4), (25, 5)], [(10, 4), (25, 5), (5, 6)], [(25, 5), (15, 6)],
]


def start_set(k):
    cv = tile((255, 255, 255), (214, 226, 250))
    pairs = OPENING_SETS[k]
    total = sum(c for c, _ in pairs)
    # a pile of 10 balls in proportion to the set's mix, highest ranks on top
    ranks = []
    for c, r in pairs:
        ranks += [r] * max(1, round(10 * c / total))
    ranks = sorted(ranks)[:10]
    while len(ranks) < 10:
        ranks.append(pairs[-1][1])
    ranks = sorted(ranks, reverse=False)
    spots = [(32, 120), (58, 122), (84, 122), (110, 122), (134, 118),
             (45, 98), (71, 100), (97, 100), (122, 96), (84, 78)]
    # lowest ranks at the bottom of the pile
    for (x, y), r in zip(spots, ranks):
        put_ball(cv, r, x, y, 30)
    t = cv.text(str(k), 34, 38, 30)
    _outlined(cv, t, (255, 210, 60), INK, 3)
    return cv


def theme_preview(t):
    style = [balls.glossy, balls.candy, balls.gem][t]
    cols = [((140, 220, 255), (60, 120, 230)), ((255, 190, 230), (230, 90, 170)), ((190, 160, 255), (90, 60, 200))][t]
    cv = Canvas(200, 200)
    body = cv.rrect(6, 6, 194, 192, 36)
    cv.shadow(body, 0, 3, 3, 0.35)
    cv.fill(cv.grow(body, 2.5), darken(cols[1], 0.45))
    cv.fill(body, cv.vgrad(6, 192, cols[0], cols[1]))
    cv.fill(cv.rrect(18, 12, 182, 60, 20), cv.vgrad(12, 60, (255, 255, 255, 90), (255, 255, 255, 6)))
    cv.fill(cv.ellipse(100, 168, 74, 9), (20, 20, 60), 0.3)
    put_ball(cv, [2, 6, 9][t], 58, 132, 66, style)
    put_ball(cv, [4, 8, 5][t], 140, 132, 66, style)
    put_ball(cv, [10, 3, 7][t], 99, 74, 76, style)
    return cv


def theme_coming_soon():
    cv = Canvas(200, 200)
    body = cv.rrect(6, 6, 194, 192, 36)
    cv.shadow(body, 0, 3, 3, 0.3)
    cv.fill(cv.grow(body, 2.5), (110, 118, 150))
    cv.fill(body, cv.vgrad(6, 192, (226, 230, 242), (184, 192, 214)))
    ball = cv.circle(100, 96, 50)
    cv.fill(ball, cv.rgrad(84, 78, 90, (250, 252, 255), (170, 178, 204)))
    cv.fill(cv.ring(100, 96, 50, 47.5), (120, 128, 160), 0.7)
    q = cv.text("?", 100, 98, 64)
    _outlined(cv, q, (150, 158, 190), WHITE, 3, False)
    return cv


def how_to_play():
    """Guide picture: drag the board, bounce balls up into the cup."""
    w, h = 440, 360
    cv = Canvas(w, h)
    body = cv.rrect(4, 4, w - 4, h - 4, 30)
    cv.fill(body, cv.vgrad(4, h - 4, (30, 34, 104), (44, 26, 96)))
    cup = field.collector()[0]
    put(cv, _scale_rect(cup, 120, 74), w / 2, 58)
    board(cv, w / 2, 286, 140, 20)
    dotted_arc(cv, bounce_path(90, 120, w / 2, 278, w / 2 + 10, 96, 9))
    put_ball(cv, 6, w / 2 + 10, 100, 36)
    put_ball(cv, 3, 90, 120, 36)
    dg = field.drag_guide()[0]
    put(cv, _scale_rect(dg, 150, 92), w / 2, 316)
    return cv


def _scale_rect(cv_in, w, h):
    from PIL import Image
    img = cv_in.image().resize((w, h), Image.LANCZOS)
    big = img.resize((w * cv_in.ss, h * cv_in.ss), Image.LANCZOS)
    c = Canvas(w, h, cv_in.ss)
    a = np.clip(np.asarray(big, np.float32) / 255.0, 0, 1)
    c.px = np.concatenate([a[..., :3] * a[..., 3:4], a[..., 3:4]], axis=-1)
    return c
