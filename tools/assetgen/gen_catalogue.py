"""Writes the sample promotion catalogue for the dev server: the catalogue file, the icons and
the portrait pictures of catalogue.APPS, under OUTDIR (tools/devserver/sample/remote_config)
as the server serves them: conf/normal.conf, icon/<file>, pic/<file>.

Reproducible: fixed seeds, PNGs without text chunks, JPEGs without metadata."""
import json
import os
import sys

import catalogue
from gfx import save_png


def _jobs():
    jobs = [("icon", a["key"]) for a in catalogue.APPS] + [("icon", catalogue.GENERIC_ICON[0][:-4])]
    for a in catalogue.APPS:
        for i, (name, _) in enumerate(a["pictures"]):
            jobs.append(("pic", (a["key"], i, name)))
    return jobs


def _build(job):
    kind, what = job
    out = _build.out
    if kind == "icon":
        path = os.path.join(out, "icon", what + ".png")
        img = catalogue.icon(what)
        save_png(img, path)
    else:
        key, index, name = what
        app = next(a for a in catalogue.APPS if a["key"] == key)
        path = os.path.join(out, "pic", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        img = catalogue.picture(app, index)
        # No metadata: the bytes depend on the picture only.
        img.save(path, "JPEG", quality=86, optimize=True, progressive=False, subsampling=2)
    return f"  {os.path.relpath(path, out)} {img.width}x{img.height} {os.path.getsize(path)} bytes"


README = """# Sample promotion catalogue

What the dev server serves as the game's promotion server: the catalogue at
`/remote_config/conf/normal.conf`, the icons under `/remote_config/icon/` and the portrait pictures
under `/remote_config/pic/`, from `remote_config/` here. Everything in it is made by
`tools/assetgen` (`tools/assetgen/run --catalogue-only`, or `gen_catalogue.py OUTDIR`): the apps,
their package ids, texts and art are invented, and every picture is drawn by code. Do not edit the
files by hand; change `tools/assetgen/catalogue.py` and generate them again (the output is
reproducible byte for byte).

The catalogue names files, not addresses: the game puts the server's address (its promotion
base address) in front of every icon and picture name itself, and the store links are
"market://" links. So no `{{{{base}}}}` is needed in it; the dev server still substitutes `{{{{base}}}}`
in any file it serves.

"show" is "true". Icons ("file,weight,package"): one per app, and `{generic}` (weight {generic_weight}) that
stands for no particular app. Pictures are "file,weight".

| App | Package id | Weight | Reward | Icon (weight) | Pictures (weight) | Description |
|---|---|---|---|---|---|---|
{rows}
"""


def write_readme(out):
    rows = []
    for a in catalogue.APPS:
        pics = ", ".join(f"{n} ({w})" for n, w in a["pictures"])
        rows.append(f"| {a['title']} | {catalogue.package_of(a)} | {a['priority']} | {a['reward']} | "
                    f"{a['key']}.png ({a['icon_weight']}) | {pics} | {a['desc']} |")
    text = README.format(rows="\n".join(rows), generic=catalogue.GENERIC_ICON[0],
                         generic_weight=catalogue.GENERIC_ICON[1])
    with open(os.path.join(os.path.dirname(os.path.abspath(out)), "README.md"), "w", encoding="utf-8") as f:
        f.write(text)


def generate(out, jobs=None):
    os.makedirs(os.path.join(out, "conf"), exist_ok=True)
    with open(os.path.join(out, "conf", "normal.conf"), "w", encoding="utf-8") as f:
        json.dump(catalogue.catalogue(), f, indent=1, ensure_ascii=True)
        f.write("\n")
    print("  conf/normal.conf")
    write_readme(out)
    _build.out = out
    work = _jobs()
    jobs = jobs or os.cpu_count() or 1
    if jobs > 1:
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(min(jobs, 4)) as pool:
            for line in pool.imap(_build, work):
                print(line, flush=True)
    else:
        for w in work:
            print(_build(w), flush=True)


if __name__ == "__main__":
    generate(sys.argv[1])
