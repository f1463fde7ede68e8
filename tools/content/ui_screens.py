"""Art of the screens, in the glossy style of ui.py: main-menu artwork, album covers (and the
child's own album), drawing-page backgrounds, memory card backs and board, the challenge field
and its pens, the maker's category icons, cursors, glitter, sand brushes, the parental gate and
the consent popup. Runs after make_drawings.py, shapes.py and ui.py (it shows the drawings and
shapes and adds its groups to ui/ui.json). Usage: ui_screens.py CONTENT_DIR [--only-cursors]"""
import json
import math
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import artkit as ak
import catalog
from lineart import PEN_COLOURS
from ui import COLOURS, font, sym_pen, sym_peeler, background

W = ak.WHITE
INK = (60, 60, 70, 255)
SAND = [(250, 214, 150), (244, 196, 120), (236, 178, 100)]


def save(img, ui, rel, index, group, name, **extra):
    path = os.path.join(ui, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    index.setdefault(group, {})[name] = dict(file=rel, size=list(img.size), **extra)


def picture(content, folder, prefix, affix="_col", box=(300, 300), rounded=0):
    """A drawing of the catalogue (its complete picture), fitted into `box`, white made soft."""
    img = Image.open(os.path.join(content, folder, prefix + affix + ".png")).convert("RGBA")
    img.thumbnail(box, Image.LANCZOS)
    return img


def card(size, colour, radius):
    return ak.candy(size, ak.rounded_mask(size, radius, inset=.03), colour, rim=.035)


def paper(size, radius, tilt=0):
    """A white sheet with a soft shadow, on transparent."""
    w, h = size
    pad = int(max(w, h) * .12)
    big = (w + 2 * pad, h + 2 * pad)
    m = Image.new("L", big, 0)
    ImageDraw.Draw(m).rounded_rectangle((pad, pad, pad + w, pad + h), radius=radius, fill=255)
    img = Image.new("RGBA", big, (0, 0, 0, 0))
    img.alpha_composite(ak.shadow(m, (0, int(h * .03)), max(2, w // 40), alpha=70))
    img.alpha_composite(ak.masked(Image.new("RGBA", big, (255, 255, 255, 255)), m))
    return img.rotate(tilt, Image.BICUBIC, expand=True), pad


def place(base, item, cx, cy):
    base.alpha_composite(item, (int(cx - item.width / 2), int(cy - item.height / 2)))


def sheet_with(pic, size, tilt, radius=24):
    """A drawing on a sheet of paper, tilted."""
    sheet, pad = paper(size, radius)
    p = pic.copy()
    p.thumbnail((size[0] - 2 * radius, size[1] - 2 * radius), Image.LANCZOS)
    sheet.alpha_composite(p, (pad + (size[0] - p.width) // 2, pad + (size[1] - p.height) // 2))
    return sheet.rotate(tilt, Image.BICUBIC, expand=True)


def sand_heap(d, cx, cy, r, colour):
    """A little heap of poured sand: overlapping grains."""
    rnd = random.Random(int(cx * 7 + cy))
    for _ in range(int(r * 6)):
        a = rnd.uniform(math.pi, 2 * math.pi)
        rr = r * math.sqrt(rnd.random())
        x, y = cx + math.cos(a) * rr, cy + math.sin(a) * rr * .55
        g = r * rnd.uniform(.03, .07)
        c = ak.lighten(colour, rnd.uniform(0, .3)) if rnd.random() < .5 else ak.darken(colour, rnd.uniform(0, .2))
        d.ellipse((x - g, y - g, x + g, y + g), fill=c)


def pen_shape(size, colour, angle=-45):
    """A sand pen picture (tube and funnel tip) pointing down-left, on transparent."""
    s = size * 2
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    cx = cy = s / 2
    a = math.radians(angle)

    def rot(x, y):
        return (cx + x * math.cos(a) - y * math.sin(a), cy + x * math.sin(a) + y * math.cos(a))

    body = [rot(-s * .12, -s * .42), rot(s * .12, -s * .42), rot(s * .12, s * .12), rot(0, s * .34), rot(-s * .12, s * .12)]
    d.polygon(body, fill=ak.darken(colour, .3))
    inner = [rot(-s * .09, -s * .39), rot(s * .09, -s * .39), rot(s * .09, s * .1), rot(0, s * .29), rot(-s * .09, s * .1)]
    d.polygon(inner, fill=colour)
    cap = [rot(-s * .12, -s * .42), rot(s * .12, -s * .42), rot(s * .12, -s * .26), rot(-s * .12, -s * .26)]
    d.polygon(cap, fill=(240, 240, 244, 255), outline=ak.darken(colour, .3), width=max(2, s // 60))
    d.line([rot(-s * .05, -s * .2), rot(-s * .05, s * .06)], fill=ak.lighten(colour, .5), width=max(2, s // 40))
    return img.resize((size, size), Image.LANCZOS)


# --- main menu -------------------------------------------------------------------------------

def menu_tile(content, colour, draw_fn):
    size = (1200, 1200)
    img = card(size, colour, 220)
    draw_fn(img, size)
    return ak.finish(img, (600, 600))


def menu_draw(content):
    def fn(img, size):
        pic = picture(content, catalog.DRAWINGS_PATH, "pets_cat", box=(640, 640))
        place(img, sheet_with(pic, (660, 520), 6), size[0] * .46, size[1] * .46)
        place(img, pen_shape(520, PEN_COLOURS["Orange"] + (255,)), size[0] * .72, size[1] * .66)
        d = ImageDraw.Draw(img)
        sand_heap(d, size[0] * .5, size[1] * .83, 110, PEN_COLOURS["Orange"] + (255,))
    return menu_tile(content, COLOURS["orange"], fn)


def menu_create(content):
    def fn(img, size):
        sheet, _ = paper((640, 520), 26)
        place(img, sheet.rotate(-5, Image.BICUBIC, expand=True), size[0] * .5, size[1] * .5)
        for name, x, y, sc, col in (("animals/fish_interior.png", .36, .4, 300, (120, 190, 255)),
                                     ("nature/sun_interior.png", .64, .36, 260, (255, 210, 60)),
                                     ("home/house_interior.png", .56, .62, 300, (255, 140, 120))):
            path = os.path.join(content, "shapes", name)
            if not os.path.exists(path):
                continue
            m = Image.open(path).getchannel("A").resize((sc, sc), Image.LANCZOS)
            fill = Image.new("RGBA", (sc, sc), col + (255,))
            outline = os.path.join(content, "shapes", name.replace("_interior", "_lvl2"))
            piece = ak.masked(fill, m)
            if os.path.exists(outline):
                o = Image.open(outline).convert("RGBA").resize((sc, sc), Image.LANCZOS)
                piece.alpha_composite(o)
            place(img, piece, size[0] * x, size[1] * y)
    return menu_tile(content, COLOURS["purple"], fn)


def menu_play(content):
    def fn(img, size):
        back = memory_card_back((300, 380))
        for i, (x, y, tilt, prefix) in enumerate(((.3, .52, 10, None), (.5, .46, -4, "tile_monkey"),
                                                 (.7, .52, -12, "tile_monkey"))):
            if prefix is None:
                c = back
            else:
                c = memory_card_face(content, prefix, (300, 380))
            place(img, c.rotate(tilt, Image.BICUBIC, expand=True), size[0] * x, size[1] * y)
    return menu_tile(content, COLOURS["green"], fn)


def menu_challenge(content):
    def fn(img, size):
        d = ImageDraw.Draw(img)
        w, h = size
        for i, (col, x) in enumerate(((COLOURS["blue"], .3), (COLOURS["yellow"], .7))):
            box = (w * x - 210, h * .22, w * x + 210, h * .72)
            d.rounded_rectangle(box, radius=50, fill=ak.lighten(col + (255,), .55))
            sand_heap(d, w * x, h * .68, 150, col + (255,))
            place(img, pen_shape(420, col + (255,), angle=-30 if i == 0 else 30), w * x + (60 if i == 0 else -60), h * .4)
        f = font(130)
        d.text((w / 2, h * .82), "1 : 1", fill=W, font=f, anchor="mm")
    return menu_tile(content, COLOURS["red"], fn)


# --- albums ----------------------------------------------------------------------------------

ALBUM_COLOURS = ["orange", "pink", "blue", "green", "yellow", "teal", "purple", "red", "blue", "green",
                 "pink", "teal", "purple", "orange"]


def age_badge(text, colour):
    s = 220
    img = ak.candy((s, s), ak.circle_mask((s, s)), colour)
    d = ImageDraw.Draw(img)
    d.text((s / 2, s / 2 - 4), text, fill=W, font=font(86 if len(text) <= 2 else 70), anchor="mm")
    return img


def age_text(g):
    return f"{g['fromAge']}+" if g["toAge"] >= 99 else f"{g['fromAge']}-{g['toAge']}"


def album_cover(content, album, colour, group):
    size = (1024, 800)
    img = card(size, colour, 120)
    # the first three drawings, fanned like pages of a book
    pics = album["drawings"][:3]
    folder = album["folder"] if "folder" in album else catalog.DRAWINGS_PATH
    # left, right, then the middle one on top; a single drawing sits in the middle
    spots = ((.3, .52, 9), (.7, .52, -9), (.5, .48, 0)) if len(pics) > 1 else ((.5, .5, 0),)
    for i in range(len(pics)):
        x, y, tilt = spots[i]
        pic = picture(content, folder, pics[i]["textureNamePrefix"], box=(380, 380))
        place(img, sheet_with(pic, (400, 400), tilt, radius=30), size[0] * x, size[1] * y)
    if group is not None:
        badge = age_badge(age_text(group), ak.darken(colour + (255,), .1)[:3])
        place(img, badge, size[0] - 150, 150)
    return ak.finish(img, (512, 400))


def my_album_cover():
    size = (1024, 800)
    colour = COLOURS["yellow"]
    img = card(size, colour, 120)
    sheet, _ = paper((460, 520), 30)
    place(img, sheet.rotate(-6, Image.BICUBIC, expand=True), size[0] * .44, size[1] * .5)
    d = ImageDraw.Draw(img)
    # a heart drawn in sand on the page, a star sticker and a pen
    d.polygon(ak.heart_points(size[0] * .44, size[1] * .48, 150), fill=PEN_COLOURS["Pink"] + (255,))
    d.polygon(ak.star_points(size[0] * .72, size[1] * .26, 110, 48), fill=ak.lighten(COLOURS["orange"] + (255,), .1))
    place(img, pen_shape(420, PEN_COLOURS["Purple"] + (255,)), size[0] * .72, size[1] * .68)
    return ak.finish(img, (512, 400))


# --- drawing pages, memory game, challenge --------------------------------------------------

def page_background(size, seed):
    """The table the drawing lies on: warm sand with fine grain and a soft light in the middle."""
    w, h = size
    rng = np.random.default_rng(seed)
    base = np.zeros((h, w, 3), np.float32)
    top, bottom = np.array((252, 232, 196), np.float32), np.array((240, 206, 150), np.float32)
    t = np.linspace(0, 1, h)[:, None, None]
    base[:] = top * (1 - t) + bottom * t
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.hypot((xx - w / 2) / w, (yy - h / 2) / h)
    base *= (1.04 - 0.18 * r ** 2)[..., None]
    grain = rng.normal(0, 5, (h, w, 1)).astype(np.float32)
    base += grain
    img = Image.fromarray(base.clip(0, 255).astype(np.uint8), "RGB")
    return img.filter(ImageFilter.GaussianBlur(0.6))


def memory_card_back(size):
    w, h = size
    big = (w * 2, h * 2)
    img = ak.candy(big, ak.rounded_mask(big, w // 3, inset=.03), COLOURS["teal"], rim=.05)
    d = ImageDraw.Draw(img)
    cx, cy = big[0] / 2, big[1] / 2
    for i in range(5, 0, -1):
        r = big[0] * .07 * i
        col = ak.lighten(COLOURS["teal"] + (255,), .12 * (i % 2) + .05)
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=col)
    d.polygon(ak.star_points(cx, cy, big[0] * .2, big[0] * .09), fill=W)
    return img.resize(size, Image.LANCZOS)


def memory_card_face(content, prefix, size):
    w, h = size
    big = (w * 2, h * 2)
    img = ak.candy(big, ak.rounded_mask(big, w // 3, inset=.03), (250, 250, 250), rim=.05)
    pic = picture(content, catalog.TILES_PATH, prefix, box=(int(big[0] * .78), int(big[1] * .7)))
    place(img, pic, big[0] / 2, big[1] / 2)
    return img.resize(size, Image.LANCZOS)


def memory_board(size, seed):
    """The table of the memory game: soft green with light dots, dunes at the bottom."""
    return background(size, (150, 220, 160), (220, 244, 214), seed)


def challenge_field(size):
    """Two halves, one per player (blue left or top, yellow right or bottom), a dashed line between."""
    w, h = size
    s = 2
    img = Image.new("RGBA", (w * s, h * s), (255, 255, 255, 255))
    d = ImageDraw.Draw(img)
    landscape = w >= h
    halves = ((0, 0, w * s / 2, h * s), (w * s / 2, 0, w * s, h * s)) if landscape else \
        ((0, 0, w * s, h * s / 2), (0, h * s / 2, w * s, h * s))
    for box, col in zip(halves, (COLOURS["blue"], COLOURS["yellow"])):
        d.rectangle(box, fill=ak.lighten(col + (255,), .72))
        inset = 40 * s
        d.rounded_rectangle((box[0] + inset, box[1] + inset, box[2] - inset, box[3] - inset), radius=50 * s,
                            outline=ak.lighten(col + (255,), .35), width=8 * s)
    dash = 36 * s
    if landscape:
        for y in range(0, h * s, dash * 2):
            d.rounded_rectangle((w * s / 2 - 6 * s, y + dash / 2, w * s / 2 + 6 * s, y + dash * 1.5), radius=6 * s, fill=W)
    else:
        for x in range(0, w * s, dash * 2):
            d.rounded_rectangle((x + dash / 2, h * s / 2 - 6 * s, x + dash * 1.5, h * s / 2 + 6 * s), radius=6 * s, fill=W)
    return img.resize(size, Image.LANCZOS).convert("RGB")


def player_pen(colour, number):
    s = 512
    img = ak.candy((s, s), ak.circle_mask((s, s)), colour)
    d = ImageDraw.Draw(img)
    sym_pen(d, s / 2 - 30, s / 2 + 10, s * .9, W)
    d.text((s * .7, s * .3), str(number), fill=W, font=font(170), anchor="mm")
    return ak.finish(img, (256, 256))


# --- maker, cursors, glitter, brushes -------------------------------------------------------

def category_icon(content, category, shape, colour):
    s = 512
    img = ak.candy((s, s), ak.circle_mask((s, s)), colour)
    path = os.path.join(content, "shapes", category, shape + "_interior.png")
    if os.path.exists(path):
        m = Image.open(path).getchannel("A").resize((int(s * .62), int(s * .62)), Image.LANCZOS)
        place(img, ak.masked(Image.new("RGBA", m.size, W), m), s / 2, s / 2)
    return ak.finish(img, (256, 256))


def pour_cursor(colour=(255, 255, 255), size=128, angle=35):
    """A sand pen leaning right, its tip at the lower left with a few grains falling from it;
    the hot spot is where the grains land."""
    img = pen_shape(size, tuple(colour) + (255,), angle=angle)
    a = math.radians(angle)
    # the tip of pen_shape: (0, 0.34) of its doubled canvas, turned by `angle`
    tx, ty = size / 2 - 0.68 * size / 2 * math.sin(a), size / 2 + 0.68 * size / 2 * math.cos(a)
    d = ImageDraw.Draw(img)
    for dx, dy, r in ((-4, 8, 3.5), (3, 13, 3), (-2, 19, 3.5)):
        x, y = tx + dx, ty + dy
        d.ellipse((x - r, y - r, x + r, y + r), fill=tuple(colour) + (255,), outline=INK)
    return img, (int(round(tx - 2)), int(round(min(size - 1, ty + 22))))


def peel_cursor():
    """A finger-tip sticker corner: the peeler."""
    s = 256
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    sym_peeler(ImageDraw.Draw(img), s / 2, s / 2, s * 1.2, (250, 250, 250, 255), COLOURS["grey"] + (255,))
    out = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    out.alpha_composite(ak.shadow(img.getchannel("A"), (3, 5), 4, alpha=120))
    out.alpha_composite(img)
    return out.resize((128, 128), Image.LANCZOS), (16, 16)


def hand_cursor(closed):
    """A white hand with a dark outline and a soft shadow, palm to the viewer: fingers spread
    (open, ready to grab) or curled into a fist (holding). The hot spot is the middle of the palm."""
    s = 512

    def capsule(d, x0, y0, x1, y1, r):
        # A stroke with round ends from (x0, y0) to (x1, y1).
        d.line((x0, y0, x1, y1), fill=255, width=int(2 * r))
        for x, y in ((x0, y0), (x1, y1)):
            d.ellipse((x - r, y - r, x + r, y + r), fill=255)

    m = Image.new("L", (s, s), 0)
    d = ImageDraw.Draw(m)
    d.rounded_rectangle((150, 230, 370, 430), radius=80, fill=255)  # palm
    if closed:
        for i, x in enumerate((178, 232, 288, 342)):  # curled fingers: knuckles over the palm
            d.ellipse((x - 34, 190 - (i % 2) * 6, x + 34, 270), fill=255)
        capsule(d, 150, 330, 250, 300, 30)  # thumb folded across
    else:
        for x, top, r in ((185, 120, 26), (238, 80, 28), (292, 90, 28), (345, 130, 25)):
            capsule(d, x, 260, x + (x - 265) * 0.12, top, r)
        capsule(d, 165, 330, 92, 240, 28)  # thumb out to the side
    outline = m.filter(ImageFilter.MaxFilter(25))
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    img.alpha_composite(ak.shadow(outline, (6, 12), 10, alpha=110))
    img.alpha_composite(ak.masked(Image.new("RGBA", (s, s), INK), outline))
    img.alpha_composite(ak.masked(Image.new("RGBA", (s, s), (255, 255, 255, 255)), m))
    line = ImageDraw.Draw(img)
    if closed:
        for x in (205, 260, 315):  # the gaps between the curled fingers
            line.line((x, 215, x, 262), fill=INK, width=9)
        line.line((175, 296, 268, 282), fill=INK, width=9)  # the top of the folded thumb
    else:
        for x in (211, 265, 319):  # the gaps between the fingers
            line.line((x, 250, x + (x - 265) * 0.1, 150), fill=INK, width=8)
    return img.resize((128, 128), Image.LANCZOS), (64, 80)


def save_cursors(ui, index):
    img, hot = pour_cursor()
    save(img, ui, "cursors/pour.png", index, "cursors", "pour", pixelOffset=list(hot), tint=True)
    img, hot = peel_cursor()
    save(img, ui, "cursors/peel.png", index, "cursors", "peel", pixelOffset=list(hot), tint=False)
    for pen, rgb in PEN_COLOURS.items():
        img, hot = pour_cursor(rgb)
        save(img, ui, f"cursors/pen_{pen}.png", index, "cursors", f"pen_{pen}", pixelOffset=list(hot), tint=False)
    img, hot = peel_cursor()
    save(img, ui, "cursors/pen_None.png", index, "cursors", "pen_None", pixelOffset=list(hot), tint=False)
    for name, closed in (("openHand", False), ("closedHand", True)):
        img, hot = hand_cursor(closed)
        save(img, ui, f"cursors/{'closed' if closed else 'open'}_hand.png", index, "cursors", name,
             pixelOffset=list(hot), tint=False)


def glitter_texture(size, seed):
    """Tiling sparkle map for the glitter shader: red = sparkle strength, green = phase."""
    rng = np.random.default_rng(seed)
    img = np.zeros((size, size, 4), np.uint8)
    img[..., 3] = 255
    n = size * size // 180
    xs, ys = rng.integers(0, size, n), rng.integers(0, size, n)
    strength = rng.uniform(80, 255, n)
    phase = rng.integers(0, 256, n)
    for x, y, st, ph in zip(xs, ys, strength, phase):
        for dx, dy, f in ((0, 0, 1.0), (1, 0, .5), (-1, 0, .5), (0, 1, .5), (0, -1, .5)):
            xx, yy = (x + dx) % size, (y + dy) % size
            img[yy, xx, 0] = max(img[yy, xx, 0], int(st * f))
            img[yy, xx, 1] = ph
    return Image.fromarray(img, "RGBA")


def sparkle(size):
    s = size * 2
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = s / 2
    d.polygon([(c, 0), (c + s * .08, c - s * .08), (s, c), (c + s * .08, c + s * .08), (c, s),
               (c - s * .08, c + s * .08), (0, c), (c - s * .08, c - s * .08)], fill=W)
    glow = Image.new("L", (s, s), 0)
    ImageDraw.Draw(glow).ellipse((c - s * .22, c - s * .22, c + s * .22, c + s * .22), fill=150)
    out = Image.new("RGBA", (s, s), (255, 255, 255, 0))
    out.putalpha(glow.filter(ImageFilter.GaussianBlur(s * .06)))
    out.alpha_composite(img)
    return out.resize((size, size), Image.LANCZOS)


def sand_brush(size, seed):
    """White with a grainy alpha: a dense core, a wobbly soft edge and loose grains around it;
    the border pixels stay empty."""
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float32)
    c = (size - 1) / 2
    ang = np.arctan2(yy - c, xx - c)
    wobble = sum(rng.uniform(.02, .06) * np.sin(k * ang + rng.uniform(0, 6.3)) for k in (3, 5, 7))
    r = np.hypot(xx - c, yy - c) / (size * .36) - wobble
    core = np.clip((1.0 - r) / .35, 0, 1)
    grains = rng.random((size, size)) < np.clip(.5 - (r - 1) * .8, 0, .5) * (r > .8)
    noise = rng.uniform(.55, 1.0, (size, size))
    alpha = np.maximum(core * noise, grains * rng.uniform(.4, .9, (size, size)))
    alpha[:2, :] = alpha[-2:, :] = 0
    alpha[:, :2] = alpha[:, -2:] = 0
    img = np.zeros((size, size, 4), np.uint8)
    img[..., :3] = 255
    img[..., 3] = (alpha * 255).clip(0, 255).astype(np.uint8)
    return Image.fromarray(img, "RGBA")


def sand_grain(size, seed):
    """Repeating grain map: red fine grains, green a coarser clustering."""
    rng = np.random.default_rng(seed)
    fine = rng.random((size, size))
    coarse = rng.random((size // 8, size // 8))
    coarse = np.kron(coarse, np.ones((8, 8)))
    coarse = Image.fromarray((coarse * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(3))
    img = np.zeros((size, size, 4), np.uint8)
    img[..., 0] = (fine * 255).astype(np.uint8)
    img[..., 1] = np.asarray(coarse)
    img[..., 3] = 255
    return Image.fromarray(img, "RGBA")


# --- parental gate, consent ------------------------------------------------------------------

def panel(size, colour, symbol):
    """A popup panel: a white rounded card with a coloured header band and a symbol."""
    w, h = size
    s = 2
    big = (w * s, h * s)
    m = ak.rounded_mask(big, 60 * s, inset=.02)
    img = Image.new("RGBA", big, (0, 0, 0, 0))
    img.alpha_composite(ak.shadow(m, (0, 10 * s), 14 * s, alpha=80))
    img.alpha_composite(ak.masked(Image.new("RGBA", big, (255, 252, 246, 255)), m))
    band = Image.new("L", big, 0)
    ImageDraw.Draw(band).rectangle((0, 0, big[0], int(big[1] * .26)), fill=255)
    from PIL import ImageChops
    img.alpha_composite(ak.masked(ak.vgradient(big, ak.lighten(colour + (255,), .2), colour + (255,)), ImageChops.multiply(band, m)))
    d = ImageDraw.Draw(img)
    symbol(d, big[0] / 2, big[1] * .13, big[1] * .2)
    return img.resize(size, Image.LANCZOS)


def sym_lock(d, cx, cy, s):
    d.rounded_rectangle((cx - s * .45, cy - s * .05, cx + s * .45, cy + s * .5), radius=s * .1, fill=W)
    d.arc((cx - s * .3, cy - s * .5, cx + s * .3, cy + s * .15), 180, 360, fill=W, width=int(s * .12))
    d.line([(cx - s * .3, cy - s * .18), (cx - s * .3, cy)], fill=W, width=int(s * .12))
    d.line([(cx + s * .3, cy - s * .18), (cx + s * .3, cy)], fill=W, width=int(s * .12))
    d.ellipse((cx - s * .08, cy + s * .12, cx + s * .08, cy + s * .28), fill=COLOURS["blue"] + (255,))


def sym_shield(d, cx, cy, s):
    d.polygon([(cx, cy - s * .5), (cx + s * .42, cy - s * .32), (cx + s * .36, cy + s * .15), (cx, cy + s * .5),
               (cx - s * .36, cy + s * .15), (cx - s * .42, cy - s * .32)], fill=W)
    d.polygon(ak.heart_points(cx, cy, s * .22), fill=COLOURS["green"] + (255,))


def lock_button():
    s = 512
    img = ak.candy((s, s), ak.circle_mask((s, s)), COLOURS["blue"])
    sym_lock(ImageDraw.Draw(img), s / 2, s / 2 - 10, s * .5)
    return ak.finish(img, (256, 256))


def main():
    content = sys.argv[1]
    ui = os.path.join(content, "ui")
    index_path = os.path.join(ui, "ui.json")
    index = json.load(open(index_path, encoding="utf-8"))
    if sys.argv[2:] == ["--only-cursors"]:
        # Just the pointer pictures (the rest needs the drawings and shapes made first).
        save_cursors(ui, index)
        with open(index_path, "w", encoding="utf-8") as f:
            json.dump(index, f, indent=2)
            f.write("\n")
        print("ui screens: cursors written")
        return 0
    albums = json.load(open(os.path.join(content, "albums", "albums.json"), encoding="utf-8"))

    for name, fn, key in (("draw", menu_draw, "MainMenu.Albums"), ("create", menu_create, "MainMenu.Maker"),
                          ("play", menu_play, "MainMenu.Play"), ("challenge", menu_challenge, "MainMenu.Challenge")):
        save(fn(content), ui, f"menu_art/{name}.png", index, "menuArt", name, titleKey=key)

    groups = albums["ageGroups"]
    for i, album in enumerate(albums["albums"]):
        if album["kind"] == "tiles" or not album["drawings"]:
            continue
        colour = COLOURS[ALBUM_COLOURS[i % len(ALBUM_COLOURS)]]
        save(album_cover(content, album, colour, groups[album["ageGroupIndex"]]), ui, f"albums/{album['id']}.png",
             index, "albumCovers", album["id"], titleKey=album["titleKey"], ageGroupIndex=album["ageGroupIndex"])
    save(my_album_cover(), ui, "albums/my_drawings.png", index, "albumCovers", "my_drawings",
         titleKey="AlbumSelection.MyDrawings", madeByUser=True)
    for g in groups:
        text = age_text(g)
        save(ak.finish(age_badge(text, COLOURS["orange"]), (128, 128)), ui, f"albums/age_{text.replace('+', 'up')}.png",
             index, "ageBadges", text, titleKey=g["titleKey"])

    save(page_background((1024, 720), 5), ui, "pages/page_landscape.png", index, "pageBackgrounds", "landscape")
    save(page_background((720, 1024), 6), ui, "pages/page_portrait.png", index, "pageBackgrounds", "portrait")

    save(memory_card_back((256, 256)), ui, "memory/card_back.png", index, "memory", "cardBack")
    save(memory_card_back((256, 320)), ui, "memory/card_back_tall.png", index, "memory", "cardBackTall")
    save(memory_card_face(content, "tile_heart", (256, 256)).split()[3].point(lambda v: 255 if v > 8 else 0).convert("L"),
         ui, "memory/card_mask.png", index, "memory", "cardMask")
    save(memory_board((1024, 720), 7), ui, "memory/board_landscape.png", index, "memory", "boardLandscape")
    save(memory_board((720, 1024), 8), ui, "memory/board_portrait.png", index, "memory", "boardPortrait")

    save(challenge_field((1024, 720)), ui, "challenge/field_landscape.png", index, "challenge", "fieldLandscape")
    save(challenge_field((720, 1024)), ui, "challenge/field_portrait.png", index, "challenge", "fieldPortrait")
    save(player_pen(COLOURS["blue"], 1), ui, "challenge/pen_player1.png", index, "challenge", "penPlayer1",
         colour=list(COLOURS["blue"]))
    save(player_pen(COLOURS["yellow"], 2), ui, "challenge/pen_player2.png", index, "challenge", "penPlayer2",
         colour=list(COLOURS["yellow"]))

    shapes = json.load(open(os.path.join(content, "shapes", "shapes.json"), encoding="utf-8"))
    cat_colours = {"animals": "orange", "home": "pink", "nature": "green", "vehicles": "blue"}
    for cat in shapes["categories"]:
        first = {"animals": "fish", "home": "house", "nature": "tree", "vehicles": "car"}.get(cat["name"], cat["shapes"][0]["name"])
        save(category_icon(content, cat["name"], first, COLOURS[cat_colours.get(cat["name"], "teal")]), ui,
             f"maker/category_{cat['name']}.png", index, "makerCategories", cat["name"], titleKey=cat["titleKey"])

    save_cursors(ui, index)

    save(glitter_texture(256, 9), ui, "glitter/glitter_map.png", index, "glitter", "map")
    save(sparkle(64), ui, "glitter/sparkle.png", index, "glitter", "sparkle")

    for i in range(8):
        save(sand_brush(128, 100 + i), ui, f"brushes/sand_brush_{i}.png", index, "sandBrushes", f"brush{i}")
    save(sand_grain(256, 42), ui, "brushes/sand_grain.png", index, "sandBrushes", "grain")

    save(panel((800, 560), COLOURS["blue"], sym_lock), ui, "gate/gate_panel.png", index, "parentalGate", "panel",
         titleKey="Gate.Title")
    save(lock_button(), ui, "gate/gate_button.png", index, "parentalGate", "button")
    save(panel((800, 600), COLOURS["green"], sym_shield), ui, "consent/consent_panel.png", index, "consent", "panel",
         titleKey="Consent.Title")

    with open(index_path, "w", encoding="utf-8") as f:
        json.dump(index, f, indent=2)
        f.write("\n")
    count = sum(len(v) for k, v in index.items() if isinstance(v, dict))
    unlisted = unlisted_files(ui, index)
    if unlisted:
        print("ui screens: files not listed in ui.json: " + ", ".join(unlisted), file=sys.stderr)
        return 1
    print(f"ui screens: {count} entries in ui.json, every file of ui/ listed")
    return 0


def unlisted_files(ui, index):
    """Pictures under ui/ that ui.json does not name (screens find their art only through it)."""
    listed = set()

    def walk(x):
        if isinstance(x, dict):
            if "file" in x:
                listed.add(os.path.normpath(x["file"]))
            for v in x.values():
                walk(v)
        elif isinstance(x, list):
            for v in x:
                walk(v)

    walk(index)
    found = {os.path.normpath(os.path.relpath(os.path.join(r, f), ui))
             for r, _, files in os.walk(ui) for f in files if f != "ui.json"}
    return sorted(found - listed)


if __name__ == "__main__":
    sys.exit(main())
