"""Shared colours of the game's look."""

# Rank colours of the balls (rank 1..10); the ball pictures are dominated by these.
RANK = [
    (255, 255, 255), (19, 255, 0), (235, 226, 0), (0, 219, 255), (0, 255, 194),
    (255, 109, 0), (219, 131, 255), (255, 141, 244), (6, 0, 255), (255, 0, 0),
]

INK = (34, 40, 92)          # dark navy used for outlines and dark text
INK_SOFT = (60, 70, 130)
WHITE = (255, 255, 255)
GOLD = (255, 204, 40)
GOLD_DARK = (214, 128, 10)
GOLD_LIGHT = (255, 240, 150)

# Button colour families: (top, bottom, lip/edge)
BUTTONS = {
    "Green": ((130, 232, 84), (52, 184, 64), (28, 128, 52)),
    "Blue": ((96, 200, 255), (38, 128, 236), (24, 80, 176)),
    "Orange": ((255, 206, 74), (255, 142, 30), (204, 88, 18)),
    "Red": ((255, 116, 112), (232, 54, 74), (158, 28, 52)),
    "Grey": ((214, 220, 232), (158, 168, 188), (106, 116, 140)),
    "Purple": ((200, 140, 255), (140, 80, 235), (92, 46, 176)),
}

PANEL_BODY_TOP = (255, 255, 255)
PANEL_BODY_BOTTOM = (231, 237, 252)
PANEL_HEADER = ((110, 196, 255), (54, 120, 240))

SKY_TOP = (86, 200, 255)
SKY_BOTTOM = (160, 120, 255)
SPACE = [(14, 18, 62), (34, 28, 96), (54, 30, 104), (18, 14, 50)]
