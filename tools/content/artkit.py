"""Drawing helpers for the interface art: everything is drawn at twice the final size and
scaled down, which gives smooth edges without anti-aliasing support in the primitives."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

WHITE = (255, 255, 255, 255)


def lighten(c, f):
    return tuple(int(round(v + (255 - v) * f)) for v in c[:3]) + (255,)


def darken(c, f):
    return tuple(int(round(v * (1 - f))) for v in c[:3]) + (255,)


def vgradient(size, top, bottom):
    w, h = size
    g = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        g.putpixel((0, y), tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3)) + (255,))
    return g.resize((w, h))


def masked(fill_img, mask):
    """`fill_img` with its alpha multiplied by `mask` (no dark fringes at soft edges)."""
    out = fill_img.convert("RGBA").copy()
    out.putalpha(ImageChops.multiply(out.getchannel("A"), mask))
    return out


def shadow(mask, offset, blur, alpha=90):
    m = Image.new("L", mask.size, 0)
    m.paste(mask.point(lambda v: v * alpha // 255), offset)
    sh = Image.new("RGBA", mask.size, (40, 30, 60, 255))
    sh.putalpha(m.filter(ImageFilter.GaussianBlur(blur)))
    return sh


def candy(size, shape_mask, colour, rim=0.08):
    """A glossy, rounded button body in `colour` clipped to `shape_mask` (L image)."""
    w, h = size
    body = vgradient(size, lighten(colour, 0.25), darken(colour, 0.12))
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    img.alpha_composite(shadow(shape_mask, (0, int(h * 0.035)), max(2, w // 60)))
    rim_img = masked(Image.new("RGBA", size, darken(colour, 0.28)), shape_mask)
    img.alpha_composite(rim_img)
    inner = shape_mask.filter(ImageFilter.MinFilter(_odd(int(min(w, h) * rim))))
    img.alpha_composite(masked(body, inner))
    # Soft gloss on the upper half.
    gloss = Image.new("L", size, 0)
    gd = ImageDraw.Draw(gloss)
    bb = inner.getbbox()
    if bb:
        x0, y0, x1, y1 = bb
        gd.ellipse((x0 + (x1 - x0) * 0.12, y0 + (y1 - y0) * 0.04, x1 - (x1 - x0) * 0.12, y0 + (y1 - y0) * 0.5), fill=70)
    gloss = Image.composite(gloss, Image.new("L", size, 0), inner).filter(ImageFilter.GaussianBlur(w // 80 + 1))
    img.alpha_composite(masked(Image.new("RGBA", size, WHITE), gloss))
    return img


def _odd(n):
    n = max(1, n)
    return n if n % 2 else n + 1


def circle_mask(size, inset=0.06):
    m = Image.new("L", size, 0)
    w, h = size
    d = ImageDraw.Draw(m)
    d.ellipse((w * inset, h * inset, w * (1 - inset), h * (1 - inset) - h * 0.02), fill=255)
    return m


def rounded_mask(size, radius, inset=0.04):
    m = Image.new("L", size, 0)
    w, h = size
    ImageDraw.Draw(m).rounded_rectangle((w * inset, h * inset, w * (1 - inset), h * (1 - inset) - h * 0.03),
                                        radius=radius, fill=255)
    return m


def finish(img, final_size):
    return img.resize(final_size, Image.LANCZOS)


def arc_arrow(d, cx, cy, r, start, end, width, colour, head=True, clockwise=True):
    """Thick arc from angle `start` to `end` (degrees, PIL convention) with an arrow head at
    the end."""
    box = (cx - r, cy - r, cx + r, cy + r)
    d.arc(box, start, end, fill=colour, width=width)
    for a in (start, end):
        rad = math.radians(a)
        x, y = cx + r * math.cos(rad), cy + r * math.sin(rad)
        d.ellipse((x - width / 2, y - width / 2, x + width / 2, y + width / 2), fill=colour)
    if head:
        a = math.radians(end)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        # tangent direction of travel
        tx, ty = (-math.sin(a), math.cos(a)) if clockwise else (math.sin(a), -math.cos(a))
        nx, ny = math.cos(a), math.sin(a)
        s = width * 1.5
        pts = [(x + tx * s * 1.1, y + ty * s * 1.1), (x + nx * s, y + ny * s), (x - nx * s, y - ny * s)]
        d.polygon(pts, fill=colour)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_points(cx, cy, s, steps=60):
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s / 16, cy - y * s / 16))
    return pts
