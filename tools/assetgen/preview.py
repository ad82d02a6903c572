"""Contact sheet of every texture, for looking at the whole set at once."""
import glob
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def checker(w, h, a=(58, 62, 88), b=(70, 74, 102), s=8):
    im = Image.new("RGB", (w, h), a)
    d = ImageDraw.Draw(im)
    for y in range(0, h, s):
        for x in range((y // s) % 2 * s, w, 2 * s):
            d.rectangle((x, y, x + s - 1, y + s - 1), fill=b)
    return im


def main(tex_dir, out_path, width=2400):
    files = sorted(glob.glob(os.path.join(tex_dir, "*.png")))
    big = [f for f in files if Image.open(f).size[1] >= 1000]
    small = [f for f in files if f not in big]
    font = ImageFont.truetype(FONT, 13)
    # shelf packing
    x, y, row_h, gap = 10, 10, 0, 14
    places = []
    for f in small:
        im = Image.open(f)
        w, h = im.size
        if w > 640:
            im = im.resize((w // 2, h // 2), Image.LANCZOS)
            w, h = im.size
        if x + w > width - 10:
            x, y = 10, y + row_h + gap + 16
            row_h = 0
        places.append((f, im, x, y))
        x += max(w, 90) + gap
        row_h = max(row_h, h)
    y += row_h + gap + 16
    bg_scale = 0.3
    bw, bh = int(720 * bg_scale), int(1280 * bg_scale)
    total_h = y + bh + 40
    sheet = checker(width, total_h)
    d = ImageDraw.Draw(sheet)
    for f, im, px, py in places:
        sheet.paste(im, (px, py), im)
        d.text((px, py + im.size[1] + 2), os.path.basename(f)[:-4], font=font, fill=(230, 232, 255))
    bx = 10
    for f in big:
        im = Image.open(f).resize((bw, bh), Image.LANCZOS)
        sheet.paste(im, (bx, y), im)
        d.text((bx, y + bh + 2), os.path.basename(f)[:-4], font=font, fill=(230, 232, 255))
        bx += bw + gap
    sheet.save(out_path)
    print(out_path, sheet.size)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "/tmp/bounceback_contact.png")
