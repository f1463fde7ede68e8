"""Interface art: round buttons, pen buttons, the main menu's big buttons, backgrounds, frames.
Usage: ui.py CONTENT_DIR"""
import json
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFont

import artkit as ak
from lineart import PEN_COLOURS

S = 512           # drawing size of a round button (final 256)
ICON = 256
FONT = "/usr/share/fonts/truetype/andika/Andika-Bold.ttf"
FONT_FALLBACK = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
W = ak.WHITE

COLOURS = {
    "blue": (66, 146, 240), "orange": (255, 152, 46), "green": (96, 196, 80), "purple": (160, 96, 220),
    "pink": (246, 104, 160), "teal": (40, 190, 190), "yellow": (255, 200, 40), "red": (236, 78, 72),
    "grey": (140, 150, 170),
}


def font(size):
    path = FONT if os.path.exists(FONT) else FONT_FALLBACK
    return ImageFont.truetype(path, size)


# --- symbols, drawn in `c` on a canvas of size s around (cx, cy) -------------------------------

def sym_home(d, cx, cy, s, c):
    d.polygon([(cx - s * .34, cy - s * .02), (cx, cy - s * .34), (cx + s * .34, cy - s * .02)], fill=c)
    d.rectangle((cx - s * .24, cy - s * .06, cx + s * .24, cy + s * .28), fill=c)
    d.rectangle((cx + s * .12, cy - s * .3, cx + s * .2, cy - s * .12), fill=c)


def sym_home_cut(d, cx, cy, s, bg):
    d.rounded_rectangle((cx - s * .07, cy + s * .08, cx + s * .07, cy + s * .28), radius=s * .03, fill=bg)


def sym_back(d, cx, cy, s, c):
    w = int(s * .12)
    d.line([(cx + s * .26, cy), (cx - s * .2, cy)], fill=c, width=w)
    d.polygon([(cx - s * .34, cy), (cx - s * .08, cy - s * .24), (cx - s * .08, cy + s * .24)], fill=c)
    d.ellipse((cx + s * .26 - w / 2, cy - w / 2, cx + s * .26 + w / 2, cy + w / 2), fill=c)


def sym_menu(d, cx, cy, s, c):
    for dy in (-.2, 0, .2):
        d.rounded_rectangle((cx - s * .28, cy + s * dy - s * .055, cx + s * .28, cy + s * dy + s * .055), radius=s * .05, fill=c)


def sym_undo(d, cx, cy, s, c):
    ak.arc_arrow(d, cx, cy + s * .04, s * .24, -20, 200, int(s * .1), c, clockwise=True)


def sym_redo(d, cx, cy, s, c):
    ak.arc_arrow(d, cx, cy + s * .04, s * .24, 200, 340 + 360, int(s * .1), c, clockwise=False)


def sym_undo_fixed(d, cx, cy, s, c):
    # An arrow that curls back to the left.
    w = int(s * .1)
    r = s * .2
    d.arc((cx - r, cy - r * 1.2, cx + r * 1.3, cy + r * 1.2), 270, 90 + 360, fill=c, width=w)
    d.line([(cx + s * .05, cy + r * 1.2 - w / 2), (cx - s * .18, cy + r * 1.2 - w / 2)], fill=c, width=w)
    d.polygon([(cx - s * .32, cy - r * 1.2 + w / 2), (cx - s * .08, cy - r * 1.2 - s * .16 + w / 2),
               (cx - s * .08, cy - r * 1.2 + s * .16 + w / 2)], fill=c)
    d.line([(cx - s * .1, cy - r * 1.2 + w / 2), (cx + s * .06, cy - r * 1.2 + w / 2)], fill=c, width=w)


def sym_save(d, cx, cy, s, c):
    w = int(s * .1)
    d.line([(cx, cy - s * .3), (cx, cy + s * .02)], fill=c, width=w)
    d.polygon([(cx - s * .18, cy - s * .04), (cx + s * .18, cy - s * .04), (cx, cy + s * .16)], fill=c)
    d.line([(cx - s * .3, cy + s * .06), (cx - s * .3, cy + s * .28), (cx + s * .3, cy + s * .28), (cx + s * .3, cy + s * .06)],
           fill=c, width=w, joint="curve")
    for x, y in ((cx - s * .3, cy + s * .06), (cx + s * .3, cy + s * .06), (cx - s * .3, cy + s * .28), (cx + s * .3, cy + s * .28)):
        d.ellipse((x - w / 2, y - w / 2, x + w / 2, y + w / 2), fill=c)


def sym_share(d, cx, cy, s, c):
    pts = [(cx + s * .2, cy - s * .22), (cx - s * .2, cy), (cx + s * .2, cy + s * .22)]
    d.line([pts[0], pts[1], pts[2]], fill=c, width=int(s * .07))
    for x, y in pts:
        r = s * .11
        d.ellipse((x - r, y - r, x + r, y + r), fill=c)


def sym_music(d, cx, cy, s, c):
    w = int(s * .07)
    d.line([(cx - s * .12, cy + s * .2), (cx - s * .12, cy - s * .22)], fill=c, width=w)
    d.line([(cx + s * .2, cy + s * .12), (cx + s * .2, cy - s * .3)], fill=c, width=w)
    d.polygon([(cx - s * .12 - w / 2, cy - s * .22), (cx + s * .2 + w / 2, cy - s * .32),
               (cx + s * .2 + w / 2, cy - s * .18), (cx - s * .12 - w / 2, cy - s * .08)], fill=c)
    for x, y in ((cx - s * .2, cy + s * .2), (cx + s * .12, cy + s * .12)):
        d.ellipse((x - s * .11, y - s * .08, x + s * .11, y + s * .08), fill=c)


def sym_music_off(d, cx, cy, s, c):
    sym_music(d, cx, cy, s, c)
    d.line([(cx - s * .3, cy - s * .3), (cx + s * .3, cy + s * .3)], fill=c, width=int(s * .08))


def sym_random(d, cx, cy, s, c):
    w = int(s * .08)
    d.line([(cx - s * .3, cy - s * .16), (cx - s * .1, cy - s * .16), (cx + s * .1, cy + s * .16), (cx + s * .2, cy + s * .16)], fill=c, width=w, joint="curve")
    d.line([(cx - s * .3, cy + s * .16), (cx - s * .1, cy + s * .16), (cx + s * .1, cy - s * .16), (cx + s * .2, cy - s * .16)], fill=c, width=w, joint="curve")
    for y in (-.16, .16):
        d.polygon([(cx + s * .34, cy + s * y), (cx + s * .18, cy + s * y - s * .12), (cx + s * .18, cy + s * y + s * .12)], fill=c)


def sym_text(text, scale=.62):
    def draw(d, cx, cy, s, c):
        f = font(int(s * scale))
        d.text((cx, cy + s * .02), text, fill=c, font=f, anchor="mm")
    return draw


def sym_update(d, cx, cy, s, c):
    ak.arc_arrow(d, cx, cy, s * .24, 200, 330, int(s * .09), c, clockwise=True)
    ak.arc_arrow(d, cx, cy, s * .24, 20, 150, int(s * .09), c, clockwise=True)


def sym_timer(d, cx, cy, s, c, bg=None):
    w = int(s * .07)
    r = s * .26
    d.ellipse((cx - r, cy - r + s * .05, cx + r, cy + r + s * .05), outline=c, width=w)
    d.rounded_rectangle((cx - s * .07, cy - s * .34, cx + s * .07, cy - s * .25), radius=s * .02, fill=c)
    d.line([(cx, cy + s * .05), (cx, cy - s * .1)], fill=c, width=w)
    d.line([(cx, cy + s * .05), (cx + s * .11, cy + s * .12)], fill=c, width=w)


def sym_check(d, cx, cy, s, c):
    d.line([(cx - s * .24, cy), (cx - s * .06, cy + s * .18), (cx + s * .26, cy - s * .18)], fill=c, width=int(s * .12), joint="curve")


def sym_cross(d, cx, cy, s, c):
    w = int(s * .12)
    d.line([(cx - s * .2, cy - s * .2), (cx + s * .2, cy + s * .2)], fill=c, width=w)
    d.line([(cx - s * .2, cy + s * .2), (cx + s * .2, cy - s * .2)], fill=c, width=w)


def sym_pen(d, cx, cy, s, c):
    # A sand pen: a tube with a funnel tip, pouring a few grains.
    a = math.radians(-45)
    def rot(x, y):
        return (cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a))
    body = [rot(-s * .08, -s * .34), rot(s * .08, -s * .34), rot(s * .08, s * .06), rot(0, s * .2), rot(-s * .08, s * .06)]
    d.polygon(body, fill=c)
    for i, (x, y) in enumerate(((-.24, .24), (-.3, .16), (-.2, .32), (-.32, .3))):
        r = s * (.035 if i % 2 else .045)
        px, py = cx + s * x, cy + s * y
        d.ellipse((px - r, py - r, px + r, py + r), fill=c)


def sym_peeler(d, cx, cy, s, c, bg):
    # A sticker with its corner peeled back.
    x0, y0, x1, y1 = cx - s * .26, cy - s * .26, cx + s * .26, cy + s * .26
    k = s * .2
    d.polygon([(x0, y0), (x1, y0), (x1, y1 - k), (x1 - k, y1), (x0, y1)], fill=c)
    d.polygon([(x1, y1 - k), (x1 - k, y1), (x1 - k * 1.05, y1 - k * 1.05)], fill=ak.darken(bg, .25))


def sym_book(d, cx, cy, s, c, bg):
    d.polygon([(cx, cy - s * .18), (cx - s * .34, cy - s * .26), (cx - s * .34, cy + s * .2), (cx, cy + s * .28)], fill=c)
    d.polygon([(cx, cy - s * .18), (cx + s * .34, cy - s * .26), (cx + s * .34, cy + s * .2), (cx, cy + s * .28)], fill=ak.lighten(bg, .75))
    for i in range(3):
        y = cy - s * .1 + i * s * .1
        d.line([(cx + s * .08, y), (cx + s * .26, y - s * .04)], fill=bg, width=int(s * .03))


def sym_shapes(d, cx, cy, s, c, bg):
    d.polygon(ak.star_points(cx - s * .16, cy - s * .12, s * .2, s * .09), fill=c)
    d.ellipse((cx + s * .04, cy - s * .3, cx + s * .34, cy), fill=ak.lighten(bg, .7))
    d.polygon([(cx - s * .1, cy + s * .32), (cx + s * .08, cy + s * .02), (cx + s * .26, cy + s * .32)], fill=ak.lighten(bg, .45))


def sym_cards(d, cx, cy, s, c, bg):
    for i, (dx, rotc) in enumerate(((-.14, ak.lighten(bg, .6)), (.14, c))):
        x = cx + s * dx
        d.rounded_rectangle((x - s * .15, cy - s * .22, x + s * .15, cy + s * .22), radius=s * .05, fill=rotc)
    d.polygon(ak.heart_points(cx + s * .14, cy, s * .09), fill=bg)


def sym_versus(d, cx, cy, s, c, bg):
    f = font(int(s * .42))
    d.text((cx, cy), "1:1", fill=c, font=f, anchor="mm")


# --- buttons ---------------------------------------------------------------------------------

def round_button(symbol, colour, dark_symbol=False, needs_bg=False):
    img = ak.candy((S, S), ak.circle_mask((S, S)), colour)
    d = ImageDraw.Draw(img)
    c = (60, 60, 70, 255) if dark_symbol else W
    if needs_bg:
        symbol(d, S / 2, S / 2 - S * .01, S, c, colour + (255,))
    else:
        symbol(d, S / 2, S / 2 - S * .01, S, c)
    return ak.finish(img, (ICON, ICON))


def big_button(symbol, colour):
    size = (1024, 640)
    img = ak.candy(size, ak.rounded_mask(size, 150), colour, rim=.04)
    d = ImageDraw.Draw(img)
    symbol(d, size[0] / 2, size[1] / 2 - 10, 560, W, colour + (255,))
    return ak.finish(img, (512, 320))


def background(size, top, bottom, seed):
    rnd = random.Random(seed)
    w, h = size
    img = ak.vgradient((w * 2, h * 2), top, bottom)
    over = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    for _ in range(26):
        r = rnd.uniform(0.02, 0.09) * w * 2
        x, y = rnd.uniform(0, w * 2), rnd.uniform(0, h * 1.5)
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 255, 255, rnd.randint(18, 45)))
    dunes = [((250, 214, 150), .78), ((244, 196, 120), .86), ((236, 178, 100), .93)]
    for col, base in dunes:
        pts = [(0, h * 2)]
        phase = rnd.uniform(0, 6.28)
        freq = rnd.choice((1, 1.5, 2))
        for i in range(0, w * 2 + 16, 16):
            y = h * 2 * base + math.sin(i / (w * 2) * 6.28 * freq + phase) * h * 0.05
            pts.append((i, y))
        pts.append((w * 2, h * 2))
        d.polygon(pts, fill=col + (255,))
    img.alpha_composite(over)
    return img.resize(size, Image.LANCZOS).convert("RGB")


# --- frames ----------------------------------------------------------------------------------

FRAME_W, FRAME_H = 1024, 720


def frame_base(colour, band=70, radius=60):
    s = 2
    size = (FRAME_W * s, FRAME_H * s)
    outer = Image.new("L", size, 0)
    ImageDraw.Draw(outer).rounded_rectangle((0, 0, size[0] - 1, size[1] - 1), radius=radius * s, fill=255)
    hole = Image.new("L", size, 0)
    ImageDraw.Draw(hole).rounded_rectangle((band * s, band * s, size[0] - band * s, size[1] - band * s), radius=radius * s // 2, fill=255)
    ring = Image.composite(Image.new("L", size, 0), outer, hole)
    img = ak.masked(ak.vgradient(size, ak.lighten(colour, .2), ak.darken(colour, .1)), ring)
    return img, ring, s, band


def frame_ring_points(band, s, step):
    """Points along the middle of the band, roughly `step` apart."""
    w, h = FRAME_W * s, FRAME_H * s
    m = band * s / 2
    pts = []
    for x in range(int(m), int(w - m) + 1, int(step * s)):
        pts += [(x, m), (x, h - m)]
    for y in range(int(m + step * s), int(h - m), int(step * s)):
        pts += [(m, y), (w - m, y)]
    return pts


def frame_dots():
    img, ring, s, band = frame_base((120, 190, 250))
    d = ImageDraw.Draw(img)
    for i, (x, y) in enumerate(frame_ring_points(band, s, 64)):
        r = (16 if i % 2 else 11) * s
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 255, 255, 230))
    return img


def frame_stars():
    img, ring, s, band = frame_base((60, 70, 160))
    d = ImageDraw.Draw(img)
    for i, (x, y) in enumerate(frame_ring_points(band, s, 80)):
        d.polygon(ak.star_points(x, y, 26 * s, 11 * s, rot=-90 + 12 * (i % 3)), fill=(255, 214, 60, 255))
    return img


def frame_hearts():
    img, ring, s, band = frame_base((250, 150, 190))
    d = ImageDraw.Draw(img)
    for i, (x, y) in enumerate(frame_ring_points(band, s, 72)):
        col = (230, 40, 90, 255) if i % 2 else (255, 255, 255, 255)
        d.polygon(ak.heart_points(x, y, 22 * s), fill=col)
    return img


def frame_rainbow():
    s = 2
    size = (FRAME_W * s, FRAME_H * s)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    cols = [(236, 78, 72), (255, 152, 46), (255, 214, 60), (96, 196, 80), (66, 146, 240), (160, 96, 220)]
    k = 12 * s
    for i, c in enumerate(cols):
        d.rounded_rectangle((i * k, i * k, size[0] - 1 - i * k, size[1] - 1 - i * k), radius=max(10, 70 * s - i * k), fill=c + (255,))
    d.rounded_rectangle((len(cols) * k, len(cols) * k, size[0] - 1 - len(cols) * k, size[1] - 1 - len(cols) * k), radius=30 * s, fill=(0, 0, 0, 0))
    return img


def frame_flowers():
    img, ring, s, band = frame_base((110, 196, 100))
    d = ImageDraw.Draw(img)
    petal = [(255, 255, 255, 255), (255, 230, 120, 255), (250, 170, 200, 255)]
    for i, (x, y) in enumerate(frame_ring_points(band, s, 84)):
        c = petal[i % 3]
        for k in range(6):
            a = math.radians(k * 60 + i * 7)
            px, py = x + math.cos(a) * 15 * s, y + math.sin(a) * 15 * s
            d.ellipse((px - 10 * s, py - 10 * s, px + 10 * s, py + 10 * s), fill=c)
        d.ellipse((x - 9 * s, y - 9 * s, x + 9 * s, y + 9 * s), fill=(255, 170, 30, 255))
    return img


def frame_confetti():
    img, ring, s, band = frame_base((255, 236, 170))
    over = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    rnd = random.Random(7)
    cols = [(236, 78, 72), (66, 146, 240), (96, 196, 80), (160, 96, 220), (255, 152, 46)]
    for _ in range(420):
        x, y = rnd.uniform(0, img.width), rnd.uniform(0, img.height)
        c = rnd.choice(cols) + (255,)
        if rnd.random() < .5:
            r = rnd.uniform(5, 9) * s
            d.ellipse((x - r, y - r, x + r, y + r), fill=c)
        else:
            a = rnd.uniform(0, math.pi)
            l = rnd.uniform(8, 14) * s
            d.line([(x - math.cos(a) * l, y - math.sin(a) * l), (x + math.cos(a) * l, y + math.sin(a) * l)], fill=c, width=5 * s)
    img.alpha_composite(ak.masked(over, ring))
    return img


FRAMES = [("frame_dots", frame_dots), ("frame_stars", frame_stars), ("frame_hearts", frame_hearts),
          ("frame_rainbow", frame_rainbow), ("frame_flowers", frame_flowers), ("frame_confetti", frame_confetti)]


def main():
    content = sys.argv[1]
    ui = os.path.join(content, "ui")
    for sub in ("buttons", "pens", "menu", "backgrounds"):
        os.makedirs(os.path.join(ui, sub), exist_ok=True)
    frames_dir = os.path.join(content, "frames")
    os.makedirs(frames_dir, exist_ok=True)
    index = dict(version=1, buttons={}, pens={}, menu={}, backgrounds={}, frames=[])

    buttons = [
        ("home", sym_home, "blue"), ("back", sym_back, "blue"), ("menu", sym_menu, "teal"),
        ("undo", sym_undo_fixed, "orange"), ("redo", None, "orange"), ("save", sym_save, "green"),
        ("share", sym_share, "purple"), ("music", sym_music, "pink"), ("music_off", sym_music_off, "grey"),
        ("music_random", sym_random, "pink"), ("help", sym_text("?"), "yellow"), ("update", sym_update, "green"),
        ("timer", sym_timer, "red"), ("confirm", sym_check, "green"), ("deny", sym_cross, "red"),
        ("close", sym_cross, "grey"),
        ("music_track1", sym_text("1"), "pink"), ("music_track2", sym_text("2"), "pink"),
        ("music_track3", sym_text("3"), "pink"),
    ]
    for name, sym, col in buttons:
        if name == "redo":
            img = index_undo.transpose(Image.FLIP_LEFT_RIGHT)
            # keep the light falling from above-left: rebuild the body, mirror only the symbol
            body = round_button(lambda *a: None, COLOURS[col])
            sym_layer = Image.new("RGBA", (S, S), (0, 0, 0, 0))
            sym_undo_fixed(ImageDraw.Draw(sym_layer), S / 2, S / 2 - S * .01, S, W)
            body.alpha_composite(ak.finish(sym_layer.transpose(Image.FLIP_LEFT_RIGHT), (ICON, ICON)))
            img = body
        elif name == "home":
            img = ak.candy((S, S), ak.circle_mask((S, S)), COLOURS[col])
            d = ImageDraw.Draw(img)
            sym_home(d, S / 2, S / 2, S, W)
            sym_home_cut(d, S / 2, S / 2, S, ak.darken(COLOURS[col] + (255,), .02))
            img = ak.finish(img, (ICON, ICON))
        else:
            img = round_button(sym, COLOURS[col])
        if name == "undo":
            index_undo = img
        rel = f"buttons/{name}.png"
        img.save(os.path.join(ui, rel), optimize=True)
        index["buttons"][name] = dict(file=rel, size=[ICON, ICON])

    peeler = round_button(sym_peeler, COLOURS["grey"], needs_bg=True)
    peeler.save(os.path.join(ui, "pens/None.png"), optimize=True)
    index["pens"]["None"] = dict(file="pens/None.png", size=[ICON, ICON], role="peeler")
    for name, rgb in PEN_COLOURS.items():
        light = sum(rgb) / 3 > 200
        img = round_button(sym_pen, rgb, dark_symbol=light)
        rel = f"pens/{name}.png"
        img.save(os.path.join(ui, rel), optimize=True)
        index["pens"][name] = dict(file=rel, size=[ICON, ICON], colour=list(rgb))

    menu = [("albums", sym_book, "orange"), ("maker", sym_shapes, "purple"), ("play", sym_cards, "green"),
            ("challenge", sym_versus, "red"), ("share", sym_share_big, "blue")]
    for name, sym, col in menu:
        rel = f"menu/{name}.png"
        big_button(sym, COLOURS[col]).save(os.path.join(ui, rel), optimize=True)
        index["menu"][name] = dict(file=rel, size=[512, 320], titleKey=f"MainMenu.{name.capitalize()}")

    for name, size, top, bottom, seed in (
            ("landscape", (1024, 720), (150, 214, 255), (226, 244, 255), 1),
            ("portrait", (720, 1024), (150, 214, 255), (226, 244, 255), 2),
            ("menu_landscape", (1024, 720), (255, 190, 220), (255, 236, 210), 3),
            ("menu_portrait", (720, 1024), (255, 190, 220), (255, 236, 210), 4)):
        rel = f"backgrounds/{name}.png"
        background(size, top, bottom, seed).save(os.path.join(ui, rel), optimize=True)
        index["backgrounds"][name] = dict(file=rel, size=list(size))

    for name, fn in FRAMES:
        img = ak.finish(fn(), (FRAME_W, FRAME_H))
        img.save(os.path.join(frames_dir, name + ".png"), optimize=True)
        index["frames"].append(dict(name=name, file=f"../frames/{name}.png", size=[FRAME_W, FRAME_H]))

    with open(os.path.join(ui, "ui.json"), "w", encoding="utf-8") as f:
        json.dump(index, f, indent=2)
        f.write("\n")
    print(f"ui: {len(index['buttons'])} buttons, {len(index['pens'])} pen buttons, {len(index['menu'])} menu buttons, "
          f"{len(index['backgrounds'])} backgrounds, {len(index['frames'])} frames")


def sym_share_big(d, cx, cy, s, c, bg):
    sym_share(d, cx, cy, s, c)


if __name__ == "__main__":
    main()
