"""Prints a markdown list of the generated resources with their sizes."""
import glob
import json
import os
import subprocess
import sys
import wave

from PIL import Image


def main(root):
    rows = ["| File | Picture / length | Bytes | Sidecar |", "|---|---|---|---|"]
    total = 0
    for f in sorted(glob.glob(os.path.join(root, "resources/Textures/*.png"))):
        w, h = Image.open(f).size
        side = f[:-4] + ".json"
        note = ""
        if os.path.exists(side):
            meta = json.load(open(side))
            if "frames" in meta:
                note = f"{len(meta['frames'])} frames"
            else:
                note = ", ".join(f"{k} {v}" for k, v in meta.items())
            total += os.path.getsize(side)
        size = os.path.getsize(f)
        total += size
        rows.append(f"| Textures/{os.path.basename(f)} | {w} x {h} | {size} | {note} |")
    for f in sorted(glob.glob(os.path.join(root, "resources/Sound/*"))):
        size = os.path.getsize(f)
        total += size
        length = ""
        if f.endswith(".wav"):
            with wave.open(f) as w:
                length = f"{w.getnframes() / w.getframerate():.2f} s"
        elif f.endswith(".ogg"):
            try:
                out = subprocess.run(["soxi", "-D", f], capture_output=True, text=True, check=True)
                length = f"{float(out.stdout):.2f} s"
            except (OSError, subprocess.CalledProcessError, ValueError):
                length = ""
        rows.append(f"| Sound/{os.path.basename(f)} | {length} | {size} | |")
    sample = os.path.join(root, "tools/devserver/sample/remote_config")
    for f in sorted(glob.glob(os.path.join(sample, "*/*"))):
        size = os.path.getsize(f)
        total += size
        picture = ""
        if f.endswith((".png", ".jpg")):
            w, h = Image.open(f).size
            picture = f"{w} x {h}"
        rows.append(f"| devserver sample/{os.path.relpath(f, sample)} | {picture} | {size} | |")
    rows.append(f"| **total** | | **{total}** | |")
    return "\n".join(rows) + "\n"


def update_readme(table):
    """Replaces everything after the README's inventory heading with the table."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "README.md")
    text = open(path, encoding="utf-8").read()
    mark = "## Inventory\n"
    head = text.split(mark)[0] if mark in text else text.rstrip("\n") + "\n\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + mark + "\nSizes in bytes, as generated.\n\n" + table)


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--readme"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..")
    table = main(root)
    if "--readme" in sys.argv[1:]:
        update_readme(table)
    else:
        print(table, end="")
