"""The emulated phone's own screens (the store sheet): a plain, flat system look, deliberately
unlike the game's glossy one, so that nobody takes the sheet for part of the game. Everything is
white so that the layout tints it."""
import numpy as np

from gfx import Canvas
from palette import WHITE


def store_sheet(w=120, h=120, r=36, top=14):
    """Bottom sheet with rounded top corners and a soft shadow above; the bottom edge is flat
    (it sits on the screen's edge). 9-slice: the corners and the shadow are in the border."""
    cv = Canvas(w, h)
    body = cv.rrect(0, top, w, h + r + 4, r)
    cv.fill(cv.blur(cv.moved(body, 0, -3), 5), (0, 0, 0), 0.22)
    cv.fill(body, WHITE)
    return cv, {"border": [40, 4, 40, top + r + 6]}


def store_button(outline=False, size=96, r=24):
    """Flat rounded button face (or only its outline) to tint."""
    cv = Canvas(size, size)
    face = cv.rrect(2, 2, size - 2, size - 2, r)
    if outline:
        face = face * (1 - cv.rrect(5, 5, size - 5, size - 5, r - 3))
    cv.fill(face, WHITE)
    b = r + 4
    return cv, {"border": [b, b, b, b]}


def store_app_tile(size=160, r=38):
    """An app's tile on the store page: a rounded square with a light top sheen, tinted with
    a colour of the app."""
    cv = Canvas(size, size)
    tile = cv.rrect(6, 4, size - 6, size - 8, r)
    cv.shadow(tile, 0, 3, 4, 0.25, (0, 0, 0))
    cv.fill(tile, cv.vgrad(4, size - 8, (255, 255, 255), (226, 226, 226)))
    sheen = tile * np.clip((size * 0.45 - cv.Y) / (size * 0.4), 0, 1)
    cv.fill(sheen, WHITE, 0.35)
    return cv, None


def store_bag(size=64):
    """The store's mark: a shopping bag with a play triangle, white."""
    cv = Canvas(size, size)
    s = size / 64.0
    bag = cv.rrect(10 * s, 20 * s, 54 * s, 58 * s, 6 * s)
    handle = cv.arc(32 * s, 20 * s, 11 * s, 4.5 * s, 180, 360, False)
    tri = cv.soften(cv.poly([(26 * s, 30 * s), (26 * s, 50 * s), (43 * s, 40 * s)]), 1.0)
    cv.fill(np.maximum(bag * (1 - tri), handle), WHITE)
    return cv, None


def store_handle(w=72, h=10):
    """The grab handle at the top of a sheet."""
    cv = Canvas(w, h)
    cv.fill(cv.rrect(1, 1, w - 1, h - 1, (h - 2) / 2), WHITE)
    return cv, None
