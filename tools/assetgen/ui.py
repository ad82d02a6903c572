"""Buttons, icons, panels and other interface pieces."""
import math

import numpy as np

from gfx import Canvas, darken, lighten, mix, rgb
from palette import (BUTTONS, INK, GOLD, GOLD_DARK, GOLD_LIGHT, PANEL_BODY_TOP,
                     PANEL_BODY_BOTTOM, PANEL_HEADER, WHITE)


# ------------------------------------------------------------------ buttons
def button(family, pressed=False, w=240, h=96, r=34):
    top, bottom, lip = BUTTONS[family]
    if pressed:
        top, bottom = darken(top, 0.08), darken(bottom, 0.08)
    cv = Canvas(w, h)
    m = 4
    lip_h = 3 if pressed else 8
    face_y0 = m + (8 - lip_h) - 0  # pressed face sits lower
    face_y1 = h - m - lip_h
    whole = cv.rrect(m, face_y0, w - m, h - m, r)
    cv.shadow(whole, 0, 2, 2.5, 0.35)
    cv.fill(whole, lip)
    face = cv.rrect(m, face_y0, w - m, face_y1, r)
    cv.fill(face, cv.vgrad(face_y0, face_y1, top, bottom))
    # inner bevel: light top edge, soft dark bottom edge
    inner = cv.rrect(m + 2.5, face_y0 + 2.5, w - m - 2.5, face_y1 - 1.5, r - 2.5)
    cv.fill(face * (1 - inner) * np.clip((face_y1 - cv.Y) / (face_y1 - face_y0) * 2 - 0.6, 0, 1), lighten(top, 0.6), 0.7)
    gloss = cv.rrect(m + 12, face_y0 + 5, w - m - 12, face_y0 + (face_y1 - face_y0) * 0.46, (r - 10))
    cv.fill(gloss, cv.vgrad(face_y0 + 5, face_y0 + (face_y1 - face_y0) * 0.46, (255, 255, 255, 110), (255, 255, 255, 18)))
    cv.fill(cv.ellipse(m + 26, face_y0 + 13, 7, 3.5, math.radians(-12)), (255, 255, 255), 0.65)
    # crisp outline around everything
    cv.fill(cv.grow(whole, 1.6) * (1 - whole), darken(lip, 0.45), 0.7)
    meta = {"border": [40, 44, 40, 40]}
    return cv, meta


def round_button(family="Blue", pressed=False, size=96):
    top, bottom, lip = BUTTONS[family]
    if pressed:
        top, bottom = darken(top, 0.08), darken(bottom, 0.08)
    cv = Canvas(size, size)
    c = size / 2
    rr = size / 2 - 5
    lip_h = 2 if pressed else 5
    base = cv.circle(c, c + 2, rr)
    cv.shadow(base, 0, 2, 2.5, 0.35)
    cv.fill(base, lip)
    fy = c + 2 - lip_h + (0 if not pressed else 0)
    face = cv.circle(c, fy, rr - 0.5)
    cv.fill(face, cv.vgrad(fy - rr, fy + rr, top, bottom))
    inner = cv.circle(c, fy + 0.5, rr - 3)
    cv.fill(face * (1 - inner) * np.clip((fy - cv.Y) / rr + 0.3, 0, 1), lighten(top, 0.6), 0.7)
    cv.fill(cv.ellipse(c, fy - rr * 0.5, rr * 0.7, rr * 0.38), cv.vgrad(fy - rr, fy, (255, 255, 255, 100), (255, 255, 255, 10)))
    cv.fill(cv.ellipse(c - rr * 0.45, fy - rr * 0.55, 6, 3.5, math.radians(-35)), (255, 255, 255), 0.6)
    cv.fill(cv.grow(base, 1.6) * (1 - base), darken(lip, 0.45), 0.7)
    return cv, None


# -------------------------------------------------------------------- icons
def _icon():
    return Canvas(64, 64)


def icon_play():
    cv = _icon()
    m = cv.soften(cv.poly([(22, 13), (22, 51), (52, 32)]), 2.2)
    cv.fill(m, WHITE)
    return cv


def icon_pause():
    cv = _icon()
    cv.fill(cv.rrect(16, 13, 27, 51, 3.5), WHITE)
    cv.fill(cv.rrect(37, 13, 48, 51, 3.5), WHITE)
    return cv


def icon_home():
    cv = _icon()
    roof = cv.soften(cv.poly([(32, 8), (58, 31), (52, 36), (32, 18), (12, 36), (6, 31)]), 1.2)
    body = cv.rrect(15, 29, 49, 56, 4)
    door = cv.rrect(27, 39, 37, 57, 3)
    cv.fill(np.maximum(roof, body * (1 - door)), WHITE)
    cv.fill(cv.rrect(42, 12, 49, 26, 1.5), WHITE)
    return cv


def icon_retry():
    cv = _icon()
    cv.fill(cv.arc(32, 33, 18, 7, -50, 230), WHITE)
    a = math.radians(-50)
    tip = (32 + 18 * math.cos(a), 33 + 18 * math.sin(a))
    cv.fill(cv.soften(cv.poly([(tip[0] - 12, tip[1] - 6), (tip[0] + 9, tip[1] - 10), (tip[0] + 2, tip[1] + 10)]), 1.2), WHITE)
    return cv


def icon_close():
    cv = _icon()
    cv.fill(np.maximum(cv.line([(16, 16), (48, 48)], 9), cv.line([(48, 16), (16, 48)], 9)), WHITE)
    return cv


def _note(cv):
    heads = np.maximum(cv.ellipse(20, 47, 8, 6.5, math.radians(-20)), cv.ellipse(46, 41, 8, 6.5, math.radians(-20)))
    stems = np.maximum(cv.rrect(24, 12, 28.5, 47, 1.5), cv.rrect(50, 6, 54.5, 41, 1.5))
    beam = cv.poly([(24, 12), (54.5, 6), (54.5, 15), (24, 21)])
    return np.maximum(np.maximum(heads, stems), beam)


def icon_music(off=False):
    cv = _icon()
    m = _note(cv)
    if off:
        m = _slash(cv, m)
    cv.fill(m, WHITE)
    return cv


def _speaker(cv):
    body = cv.soften(cv.poly([(8, 24), (18, 24), (32, 11), (32, 53), (18, 40), (8, 40)]), 1.0)
    return body


def _slash(cv, m):
    gap = cv.line([(10, 8), (56, 56)], 11)
    bar = cv.line([(10, 8), (56, 56)], 5.5)
    return np.maximum(m * (1 - gap), bar)


def icon_sound(off=False):
    cv = _icon()
    m = _speaker(cv)
    if not off:
        m = np.maximum(m, cv.arc(33, 32, 10, 4.5, -45, 45))
        m = np.maximum(m, cv.arc(33, 32, 19, 4.5, -50, 50))
    else:
        m = np.maximum(m, np.maximum(cv.line([(41, 24), (55, 40)], 5), cv.line([(55, 24), (41, 40)], 5)))
    cv.fill(m, WHITE)
    return cv


def icon_settings():
    cv = _icon()
    teeth = np.zeros((cv.H, cv.W), np.float32)
    for i in range(8):
        a = math.radians(i * 45)
        cx, cy = 32 + 21 * math.cos(a), 32 + 21 * math.sin(a)
        teeth = np.maximum(teeth, cv.ellipse(cx, cy, 6.5, 6.5))
    m = np.maximum(cv.circle(32, 32, 20), teeth)
    m = cv.soften(m, 1.0) * (1 - cv.circle(32, 32, 8.5))
    cv.fill(m, WHITE)
    return cv


def icon_theme():
    cv = _icon()
    pal = cv.soften(np.maximum(cv.ellipse(32, 32, 26, 22), cv.circle(40, 47, 9)), 1)
    holes = np.zeros_like(pal)
    for (x, y) in ((20, 25), (31, 18), (43, 21), (18, 37)):
        holes = np.maximum(holes, cv.circle(x, y, 4.3))
    thumb = cv.circle(43, 40, 6)
    cv.fill(pal * (1 - holes) * (1 - thumb), WHITE)
    return cv


def icon_challenge():
    cv = _icon()
    cup = cv.soften(cv.poly([(16, 8), (48, 8), (46, 26), (38, 36), (26, 36), (18, 26)]), 2)
    cup = np.maximum(cup, cv.rrect(16, 8, 48, 14, 2))
    handles = np.maximum(cv.arc(17, 19, 8, 4, 90, 270, True), cv.arc(47, 19, 8, 4, -90, 90, True))
    stem = cv.rrect(29, 34, 35, 46, 1)
    base = np.maximum(cv.rrect(22, 45, 42, 51, 2), cv.rrect(17, 50, 47, 58, 3))
    m = np.maximum.reduce([cup, handles, stem, base])
    cv.fill(m, WHITE)
    return cv


def icon_video():
    cv = _icon()
    body = cv.rrect(6, 16, 44, 48, 7)
    lens = cv.soften(cv.poly([(42, 28), (58, 18), (58, 46), (42, 36)]), 1.2)
    tri = cv.soften(cv.poly([(19, 23), (19, 41), (33, 32)]), 1)
    cv.fill(np.maximum(body * (1 - tri), lens), WHITE)
    return cv


def icon_lock():
    cv = _icon()
    shackle = cv.arc(32, 26, 12, 6, 180, 360, False)
    shackle = np.maximum(shackle, np.maximum(cv.rrect(17, 25, 23, 32, 0), cv.rrect(41, 25, 47, 32, 0)))
    body = cv.rrect(11, 29, 53, 58, 7)
    hole = np.maximum(cv.circle(32, 40, 4.5), cv.rrect(30, 41, 34, 50, 1.5))
    cv.fill(np.maximum(shackle, body * (1 - hole)), WHITE)
    return cv


def icon_check():
    cv = _icon()
    cv.fill(cv.line([(12, 33), (26, 47), (53, 18)], 9), WHITE)
    return cv


def icon_back():
    cv = _icon()
    m = np.maximum(cv.line([(16, 32), (52, 32)], 9), cv.line([(32, 13), (15, 32), (32, 51)], 9))
    cv.fill(m, WHITE)
    return cv


def icon_more():
    cv = _icon()
    m = np.zeros((cv.H, cv.W), np.float32)
    for x in (14, 32, 50):
        m = np.maximum(m, cv.circle(x, 32, 6.5))
    cv.fill(m, WHITE)
    return cv


def icon_share():
    cv = _icon()
    pts = [(46, 15), (18, 32), (46, 49)]
    m = cv.line(pts, 4.5)
    for (x, y) in pts:
        m = np.maximum(m, cv.circle(x, y, 9))
    cv.fill(m, WHITE)
    return cv


def icon_star():
    cv = _icon()
    cv.fill(cv.star(32, 34, 28, 12.5, 5, round_r=1.4), WHITE)
    return cv


def icon_coin_plus():
    cv = _icon()
    m = np.maximum(cv.rrect(27, 10, 37, 54, 3), cv.rrect(10, 27, 54, 37, 3))
    cv.fill(m, WHITE)
    return cv


ICONS = {
    "IconPlay": icon_play, "IconPause": icon_pause, "IconHome": icon_home,
    "IconRetry": icon_retry, "IconClose": icon_close, "IconMusic": icon_music,
    "IconMusicOff": lambda: icon_music(True), "IconSound": icon_sound,
    "IconSoundOff": lambda: icon_sound(True), "IconSettings": icon_settings,
    "IconTheme": icon_theme, "IconChallenge": icon_challenge, "IconVideo": icon_video,
    "IconLock": icon_lock, "IconCheck": icon_check, "IconBack": icon_back,
    "IconMore": icon_more, "IconShare": icon_share, "IconStar": icon_star,
    "IconPlus": icon_coin_plus,
}


# ------------------------------------------------------------------- panels
def panel(w=560, h=640, r=44, header=112, header_cols=PANEL_HEADER):
    cv = Canvas(w, h)
    m = 8
    body = cv.rrect(m, m, w - m, h - m - 4, r)
    cv.shadow(body, 0, 5, 5, 0.4)
    edge = (38, 60, 140)
    cv.fill(cv.grow(body, 3), edge)
    cv.fill(body, cv.vgrad(m, h - m, PANEL_BODY_TOP, PANEL_BODY_BOTTOM))
    # header band
    band = body * (cv.Y < m + header).astype(np.float32)
    cv.fill(band, cv.vgrad(m, m + header, header_cols[0], header_cols[1]))
    cv.fill(body * np.clip((m + header + 1 - cv.Y), 0, 1) * np.clip(cv.Y - (m + header - 4), 0, 1), darken(header_cols[1], 0.3), 0.6)
    gl = cv.rrect(m + 18, m + 8, w - m - 18, m + header * 0.45, 24)
    cv.fill(gl, cv.vgrad(m + 8, m + header * 0.45, (255, 255, 255, 90), (255, 255, 255, 10)))
    # bottom inner rim
    inner = cv.rrect(m + 3, m + 3, w - m - 3, h - m - 7, r - 3)
    cv.fill(body * (1 - inner), (255, 255, 255), 0.6)
    # the header band ends inside the top border so it never stretches
    return cv, {"border": [56, 60, 56, header + m + 16]}


def panel_dark(w=400, h=110, r=30):
    cv = Canvas(w, h)
    body = cv.rrect(2, 2, w - 2, h - 2, r)
    cv.fill(body, (12, 16, 44), 0.6)
    cv.fill(body * (1 - cv.rrect(4, 4, w - 4, h - 4, r - 2)), (255, 255, 255), 0.12)
    return cv, {"border": [34, 34, 34, 34]}


def overlay():
    cv = Canvas(4, 4, 1)
    cv.px[:] = 1.0
    return cv, None


def badge(size=48):
    cv = Canvas(size, size)
    c = size / 2
    cv.shadow(cv.circle(c, c, c - 4), 0, 1.5, 1.5, 0.35)
    cv.fill(cv.circle(c, c, c - 3), WHITE)
    face = cv.circle(c, c, c - 6.5)
    cv.fill(face, cv.vgrad(6, size - 6, (255, 120, 70), (232, 44, 44)))
    cv.fill(cv.ellipse(c, c - 7, c - 12, 5.5), (255, 255, 255), 0.35)
    return cv, None


def ribbon(w=480, h=110):
    cv = Canvas(w, h)
    main_top, main_bot = (255, 110, 120), (226, 46, 78)
    tail, tail_dark = (196, 34, 66), (120, 18, 40)
    # tails behind
    lt = cv.poly([(4, 36), (70, 36), (70, 100), (4, 100), (26, 68)])
    rt = cv.poly([(w - 4, 36), (w - 70, 36), (w - 70, 100), (w - 4, 100), (w - 26, 68)])
    tails = np.maximum(lt, rt)
    cv.shadow(tails, 0, 3, 3, 0.3)
    cv.fill(tails, cv.vgrad(36, 100, tail, darken(tail, 0.15)))
    folds = np.maximum(cv.poly([(50, 84), (70, 100), (70, 84)]), cv.poly([(w - 50, 84), (w - 70, 100), (w - 70, 84)]))
    cv.fill(folds, tail_dark)
    bandm = cv.rrect(50, 10, w - 50, 86, 14)
    cv.shadow(bandm, 0, 3, 3, 0.3)
    cv.fill(cv.grow(bandm, 2) , darken(main_bot, 0.4))
    cv.fill(bandm, cv.vgrad(10, 86, main_top, main_bot))
    cv.fill(cv.rrect(60, 15, w - 60, 44, 10), cv.vgrad(15, 44, (255, 255, 255, 90), (255, 255, 255, 8)))
    # stitched seams
    for y in (19, 77):
        for x in range(66, w - 66, 14):
            cv.fill(cv.rrect(x, y - 1, x + 7, y + 1, 1), (255, 255, 255), 0.55)
    return cv, {"border": [110, 0, 110, 0]}


def toggle(on, w=120, h=60):
    cv = Canvas(w, h)
    r = h / 2 - 4
    track = cv.rrect(4, 4, w - 4, h - 4, r)
    cv.fill(cv.grow(track, 1.5), (28, 40, 90), 0.5)
    if on:
        cv.fill(track, cv.vgrad(4, h - 4, (90, 210, 80), (60, 190, 70)))
    else:
        cv.fill(track, cv.vgrad(4, h - 4, (150, 158, 178), (190, 196, 210)))
    # inner shadow on top
    cv.fill(track * (1 - cv.moved(track, 0, 3)), (0, 0, 0), 0.2)
    kx = w - 4 - r if on else 4 + r
    knob = cv.circle(kx, h / 2, r - 3)
    cv.shadow(knob, 0, 2, 2, 0.35)
    cv.fill(knob, cv.vgrad(8, h - 8, (255, 255, 255), (222, 228, 240)))
    cv.fill(cv.ring(kx, h / 2, r - 3, r - 4.2), (150, 160, 190), 0.5)
    if on:
        cv.fill(cv.line([(26, 30), (33, 37), (46, 23)], 5), WHITE, 0.95)
    else:
        cv.fill(cv.ring(w - 32, h / 2, 9, 4.5), WHITE, 0.9)
    return cv, None


def progress_bg(w=300, h=36):
    cv = Canvas(w, h)
    r = h / 2 - 2
    m = cv.rrect(2, 2, w - 2, h - 2, r)
    cv.fill(m, (30, 40, 96), 0.85)
    cv.fill(m * (1 - cv.moved(m, 0, 3)), (0, 0, 0), 0.35)
    cv.fill(m * (1 - cv.rrect(3.5, 3.5, w - 3.5, h - 3.5, r - 1.5)), (255, 255, 255), 0.25)
    return cv, {"border": [18, 18, 18, 18]}


def progress_fill(w=290, h=26):
    cv = Canvas(w, h)
    r = h / 2
    m = cv.rrect(0, 0, w, h, r)
    cv.fill(m, cv.vgrad(0, h, (255, 226, 90), (255, 150, 30)))
    cv.fill(cv.rrect(6, 3, w - 6, h * 0.45, h * 0.2), (255, 255, 255), 0.45)
    cv.fill(m * (1 - cv.rrect(1.2, 1.2, w - 1.2, h - 1.2, r - 1.2)), (200, 100, 20), 0.6)
    return cv, {"border": [13, 13, 13, 13]}


def slot(kind="normal", w=620, h=150, r=30):
    cols = {
        "normal": ((255, 255, 255), (234, 240, 255), (80, 120, 220)),
        "complete": ((240, 255, 232), (206, 244, 196), (56, 170, 70)),
        "locked": ((226, 230, 240), (200, 206, 222), (130, 138, 160)),
        "selected": ((255, 250, 226), (255, 232, 170), (240, 150, 20)),
    }[kind]
    cv = Canvas(w, h)
    m = 6
    body = cv.rrect(m, m, w - m, h - m - 3, r)
    cv.shadow(body, 0, 3, 3, 0.3)
    cv.fill(cv.grow(body, 2.5 if kind == "selected" else 1.5), cols[2], 0.95)
    cv.fill(body, cv.vgrad(m, h - m, cols[0], cols[1]))
    cv.fill(cv.rrect(m + 10, m + 5, w - m - 10, m + 22, 10), (255, 255, 255), 0.5)
    return cv, {"border": [40, 40, 40, 40]}


# ------------------------------------------------------------ coins & gift
def star_coin(size=56, rim=True):
    cv = Canvas(size, size)
    c = size / 2
    r = size / 2 - 2.5
    disc = cv.circle(c, c, r)
    cv.shadow(disc, 0, 1.5, 1.2, 0.3)
    cv.fill(disc, GOLD_DARK)
    face = cv.circle(c, c - 1, r - 2)
    cv.fill(face, cv.lgrad((c - r, c - r), (c + r, c + r), GOLD_LIGHT, (246, 168, 20)))
    inner = cv.circle(c, c - 1, r * 0.78)
    cv.fill(cv.ring(c, c - 1, r * 0.80, r * 0.74), (214, 130, 10), 0.6)
    cv.fill(inner, cv.lgrad((c - r, c - r), (c + r, c + r), (255, 214, 60), (240, 160, 20)))
    st = cv.star(c, c + 0.5, r * 0.62, r * 0.28, 5, round_r=0.6)
    cv.fill(cv.moved(st, 0, 1.2), (190, 100, 0), 0.6)
    cv.fill(st, cv.vgrad(c - r * 0.6, c + r * 0.6, (255, 255, 220), (255, 220, 80)))
    cv.fill(cv.ellipse(c - r * 0.45, c - r * 0.5, r * 0.22, r * 0.12, math.radians(-40)), WHITE, 0.8)
    cv.fill(cv.grow(disc, 1.2) * (1 - disc), (130, 70, 0), 0.6)
    return cv


def gold_star(size=48, glow=True):
    cv = Canvas(size, size)
    c = size / 2
    st = cv.star(c, c + 1.5, size * 0.44, size * 0.2, 5, round_r=1.0)
    if glow:
        cv.glow(st, size * 0.07, (255, 230, 120), 0.7)
    cv.fill(cv.grow(st, 1.6), (190, 96, 0))
    cv.fill(st, cv.vgrad(c - size * 0.4, c + size * 0.4, (255, 246, 150), (255, 170, 20)))
    # faceted look: lighter upper-left half
    inner = cv.star(c, c + 1.5, size * 0.3, size * 0.13, 5, round_r=0.5)
    cv.fill(inner, (255, 255, 255), 0.25)
    cv.fill(cv.ellipse(c - size * 0.12, c - size * 0.12, size * 0.08, size * 0.05, math.radians(-40)), WHITE, 0.85)
    return cv


def gift(size=96):
    cv = Canvas(size, size)
    s = size / 96.0
    box = cv.rrect(14 * s, 42 * s, 82 * s, 88 * s, 7 * s)
    lid = cv.rrect(9 * s, 30 * s, 87 * s, 48 * s, 6 * s)
    cv.shadow(np.maximum(box, lid), 0, 3, 3, 0.35)
    red_t, red_b = (255, 96, 110), (214, 36, 70)
    cv.fill(box, cv.vgrad(42 * s, 88 * s, red_t, red_b))
    cv.fill(box * (cv.Y < 52 * s), (120, 10, 40), 0.25)
    cv.fill(lid, cv.vgrad(30 * s, 48 * s, lighten(red_t, 0.15), red_t))
    rib = (255, 214, 60)
    cv.fill(cv.rrect(41 * s, 30 * s, 55 * s, 88 * s, 2) * np.maximum(box, lid), cv.vgrad(30 * s, 88 * s, (255, 240, 140), (245, 170, 20)))
    # bow
    lb = cv.ellipse(35 * s, 22 * s, 15 * s, 9 * s, math.radians(25))
    rb = cv.ellipse(61 * s, 22 * s, 15 * s, 9 * s, math.radians(-25))
    bow = np.maximum(lb, rb)
    cv.fill(cv.grow(bow, 1.5), (200, 120, 10))
    cv.fill(bow, cv.vgrad(10 * s, 34 * s, (255, 240, 140), (245, 170, 20)))
    cv.fill(lb * (1 - cv.ellipse(33 * s, 22 * s, 8 * s, 4 * s, math.radians(25))) * 0 + cv.ellipse(33 * s, 22 * s, 7 * s, 3.2 * s, math.radians(25)), (200, 120, 10), 0.7)
    cv.fill(cv.ellipse(63 * s, 22 * s, 7 * s, 3.2 * s, math.radians(-25)), (200, 120, 10), 0.7)
    cv.fill(cv.circle(48 * s, 28 * s, 7 * s), cv.vgrad(21 * s, 35 * s, (255, 236, 120), (236, 150, 10)))
    cv.fill(cv.rrect(14 * s, 33 * s, 36 * s, 37 * s, 2), WHITE, 0.45)
    cv.fill(cv.grow(np.maximum(box, lid), 1.2) * (1 - np.maximum(box, lid)), (110, 14, 40), 0.6)
    return cv
