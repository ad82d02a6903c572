"""Writes every picture of the game under resources/Textures/."""
import json
import os
import sys

from PIL import Image

import balls
import device
import field
import pictures
import promo
import ui
from gfx import save_png

FRAME = 64
PAD = 2


def _write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, sort_keys=False)
        f.write("\n")


def ball_sheet(name):
    style = balls.STYLES[name]
    cols = 5
    cell = FRAME + 2 * PAD
    sheet = Image.new("RGBA", (cols * cell, 2 * cell), (0, 0, 0, 0))
    frames = []
    for i in range(10):
        x = (i % cols) * cell + PAD
        y = (i // cols) * cell + PAD
        sheet.alpha_composite(style(i + 1).image(), (x, y))
        frames.append({"name": f"{name}_{i + 1}", "rect": [x, y, FRAME, FRAME]})
    return sheet, {"frames": frames}


def single(fn):
    def make():
        res = fn()
        if isinstance(res, tuple):
            cv, meta = res
        else:
            cv, meta = res, None
        return cv.image(), meta
    return make


def registry():
    items = {}
    for name in ("Ball_01", "Ball_02", "Ball_03"):
        items[name] = (lambda n=name: ball_sheet(n))
    items["JumpBoard"] = single(field.jump_board)
    items["DragGuide"] = single(field.drag_guide)
    items["ToolRankUp"] = single(field.tool_rank_up)
    items["ToolDoubleBall"] = single(field.tool_double_ball)
    items["ToolDoubleSize"] = single(field.tool_double_size)
    items["ToolCoin"] = single(field.tool_coin)
    items["ToolRing"] = single(field.tool_ring)
    items["FlyStar"] = single(field.fly_star)
    items["ParticleSpark"] = single(field.particle_spark)
    items["ParticleStar"] = single(field.particle_star)
    items["HitRing"] = single(field.hit_ring)
    for fam in ("Green", "Blue", "Orange", "Red", "Grey", "Purple"):
        items["Btn" + fam] = single(lambda f=fam: ui.button(f))
        items["Btn" + fam + "_Pressed"] = single(lambda f=fam: ui.button(f, True))
    items["BtnRound"] = single(lambda: ui.round_button("Blue"))
    items["BtnRound_Pressed"] = single(lambda: ui.round_button("Blue", True))
    items["BtnRoundOrange"] = single(lambda: ui.round_button("Orange"))
    items["BtnRoundOrange_Pressed"] = single(lambda: ui.round_button("Orange", True))
    for name, fn in ui.ICONS.items():
        items[name] = single(fn)
    items["Panel"] = single(ui.panel)
    items["PanelDark"] = single(ui.panel_dark)
    items["Overlay"] = single(ui.overlay)
    items["Badge"] = single(ui.badge)
    items["Ribbon"] = single(ui.ribbon)
    items["Toggle_On"] = single(lambda: ui.toggle(True))
    items["Toggle_Off"] = single(lambda: ui.toggle(False))
    items["ProgressBg"] = single(ui.progress_bg)
    items["ProgressFill"] = single(ui.progress_fill)
    items["Slot"] = single(lambda: ui.slot("normal"))
    items["SlotComplete"] = single(lambda: ui.slot("complete"))
    items["SlotLocked"] = single(lambda: ui.slot("locked"))
    items["SlotSelected"] = single(lambda: ui.slot("selected"))
    items["Coin"] = single(lambda: ui.star_coin(56))
    items["Gift"] = single(ui.gift)
    items["Logo"] = single(field.logo)
    items["BgHome"] = single(field.bg_home)
    items["BgGame"] = single(field.bg_game)
    items["BgLoading"] = single(field.bg_loading)
    items["FunnelWall"] = single(field.funnel_wall)
    items["LaneTrack"] = single(field.lane_track)
    items["Collector"] = single(field.collector)
    items["DeadZone"] = single(field.dead_zone)
    items["Shooter"] = single(field.shooter)
    items["Filter"] = single(field.filter_ring)
    items["Fan"] = single(field.fan)
    for i in range(10):
        items[f"Challenge_{i + 1}"] = single(lambda k=i: pictures.challenge(k))
    for k in range(11):
        items[f"StartSet_{k}"] = single(lambda k=k: pictures.start_set(k))
    for t in range(3):
        items[f"ThemePreview_{t + 1}"] = single(lambda t=t: pictures.theme_preview(t))
    items["ThemeComingSoon"] = single(pictures.theme_coming_soon)
    items["GuideHowToPlay"] = single(pictures.how_to_play)
    # the own cross-promotion
    items["PromoFrame"] = single(promo.promo_frame)
    items["PromoTag"] = single(promo.promo_tag)
    items["PromoPlaceholder"] = single(promo.promo_placeholder)
    items["BtnPromoClose"] = single(lambda: promo.close_button(dark=True))
    items["BtnPromoClose_Pressed"] = single(lambda: promo.close_button(pressed=True, dark=True))
    items["BtnClose"] = single(lambda: promo.close_button("Red"))
    items["BtnClose_Pressed"] = single(lambda: promo.close_button("Red", True))
    items["GiftIconFrame"] = single(promo.gift_icon_frame)
    items["GiftIconGlow"] = single(promo.gift_icon_glow)
    items["MoreRow"] = single(promo.more_row)
    items["MoreIconFrame"] = single(promo.more_icon_frame)
    items["BtnDownload"] = single(lambda: promo.glyph_button("Green", promo._glyph_download))
    items["BtnDownload_Pressed"] = single(lambda: promo.glyph_button("Green", promo._glyph_download, True))
    items["BtnCollect"] = single(lambda: promo.glyph_button("Orange", promo._glyph_gift))
    items["BtnCollect_Pressed"] = single(lambda: promo.glyph_button("Orange", promo._glyph_gift, True))
    items["IconDownload"] = single(promo.icon_download)
    items["IconGift"] = single(promo.icon_gift)
    items["AppIconPlaceholder"] = single(promo.app_icon_placeholder)
    # the emulated phone's store sheet
    items["DeviceStoreSheet"] = single(device.store_sheet)
    items["DeviceStoreButton"] = single(lambda: device.store_button(False))
    items["DeviceStoreButtonOutline"] = single(lambda: device.store_button(True))
    items["DeviceStoreAppTile"] = single(device.store_app_tile)
    items["DeviceStoreBag"] = single(device.store_bag)
    items["DeviceStoreHandle"] = single(device.store_handle)
    return items


def _build(job):
    name, out_dir = job
    img, meta = registry()[name]()
    save_png(img, os.path.join(out_dir, name + ".png"))
    side = os.path.join(out_dir, name + ".json")
    if meta:
        _write_json(side, meta)
    elif os.path.exists(side):
        os.remove(side)
    return f"  {name}.png {img.width}x{img.height}"


def generate(out_dir, only=None, jobs=None):
    """Each picture depends only on its own fixed inputs, so they can be
    built in parallel without changing a byte of the output."""
    os.makedirs(out_dir, exist_ok=True)
    names = [n for n in registry() if not only or n in only]
    work = [(n, out_dir) for n in names]
    jobs = jobs or os.cpu_count() or 1
    if jobs > 1 and len(work) > 1:
        import multiprocessing
        with multiprocessing.get_context("fork").Pool(jobs) as pool:
            for line in pool.imap(_build, work):
                print(line, flush=True)
    else:
        for w in work:
            print(_build(w), flush=True)
    return names


if __name__ == "__main__":
    out = sys.argv[1]
    only = set(sys.argv[2:]) or None
    generate(out, only)
