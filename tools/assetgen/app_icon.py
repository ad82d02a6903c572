"""The desktop icon of the installed game (dist/linux/bounceback-256.png): a glossy ball
bouncing off the jump board on the field's blue.

    /usr/bin/python3 tools/assetgen/app_icon.py [OUT.png]
"""
import os
import sys

from PIL import Image

import balls
import field
from gfx import Canvas, save_png

SIZE = 256


def app_icon():
    cv = Canvas(SIZE, SIZE)
    tile = cv.rrect(8, 8, SIZE - 8, SIZE - 8, 48)
    cv.shadow(tile, 0, 4, 4, 0.35)
    cv.fill(tile, cv.vgrad(8, SIZE - 8, (70, 150, 255), (24, 60, 170)))
    cv.fill(cv.rrect(20, 18, SIZE - 20, 60, 30) * tile, (255, 255, 255), 0.18)
    # the ball's path down to the board and back up
    cv.fill(cv.line([(70, 40), (118, 176), (176, 70)], 7), (255, 255, 255), 0.35)
    img = cv.image()
    board, _ = field.jump_board(180, 40)
    board_img = board.image()
    img.alpha_composite(board_img, ((SIZE - board_img.width) // 2, 190))
    ball = balls.glossy(5).image().resize((120, 120), Image.LANCZOS)
    img.alpha_composite(ball, (SIZE // 2 - 60 + 4, 72))
    return img


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "dist", "linux", "bounceback-256.png")
    save_png(app_icon(), out)
