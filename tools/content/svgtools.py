"""SVG helpers: colour parsing, turning a coloured cartoon into its line art, rasterising."""
import io
import re
import subprocess
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

SVG_NS = "http://www.w3.org/2000/svg"
SHAPES = {"path", "rect", "circle", "ellipse", "polygon", "polyline", "line", "text", "tspan", "use"}

NAMED = {
    "black": (0, 0, 0), "white": (255, 255, 255), "red": (255, 0, 0), "green": (0, 128, 0),
    "blue": (0, 0, 255), "yellow": (255, 255, 0), "gray": (128, 128, 128), "grey": (128, 128, 128),
    "orange": (255, 165, 0), "brown": (165, 42, 42), "pink": (255, 192, 203), "purple": (128, 0, 128),
    "navy": (0, 0, 128), "maroon": (128, 0, 0), "olive": (128, 128, 0), "silver": (192, 192, 192),
    "darkgray": (169, 169, 169), "darkgrey": (169, 169, 169), "dimgray": (105, 105, 105),
    "lime": (0, 255, 0), "aqua": (0, 255, 255), "cyan": (0, 255, 255), "teal": (0, 128, 128),
    "fuchsia": (255, 0, 255), "magenta": (255, 0, 255), "darkgreen": (0, 100, 0),
}


def parse_color(value):
    """Returns (r, g, b) for a CSS colour, 'url' for paint servers, None for none/unknown."""
    if value is None:
        return None
    v = value.strip().lower()
    if v in ("none", "transparent", ""):
        return None
    if v.startswith("url("):
        return "url"
    if v in ("currentcolor", "inherit"):
        return "inherit"
    if v.startswith("#"):
        h = v[1:]
        if len(h) == 3:
            h = "".join(c * 2 for c in h)
        if len(h) >= 6:
            try:
                return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
            except ValueError:
                return None
        return None
    m = re.match(r"rgb\(\s*([\d.]+)(%?)\s*,\s*([\d.]+)(%?)\s*,\s*([\d.]+)(%?)", v)
    if m:
        out = []
        for num, pct in ((m.group(1), m.group(2)), (m.group(3), m.group(4)), (m.group(5), m.group(6))):
            x = float(num)
            out.append(int(round(x * 2.55)) if pct else int(round(x)))
        return tuple(out)
    return NAMED.get(v)


def luminance(rgb):
    r, g, b = rgb
    return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0


def _style_dict(el):
    style = el.get("style")
    if not style:
        return {}
    out = {}
    for part in style.split(";"):
        if ":" in part:
            k, v = part.split(":", 1)
            out[k.strip()] = v.strip()
    return out


def _set_style(el, d):
    if d:
        el.set("style", ";".join(f"{k}:{v}" for k, v in d.items()))
    elif "style" in el.attrib:
        del el.attrib["style"]


def _get(el, style, name):
    if name in style:
        return style[name]
    return el.get(name)


def _float(v, default=1.0):
    try:
        return float(v)
    except (TypeError, ValueError):
        return default


def lineart_svg(svg_bytes, dark=0.30, dark_stroke=0.5):
    """Keeps only the dark, opaque paint of a drawing (its outlines) in black; everything else
    becomes white. Strokes count as outlines up to a lighter shade than fills, since cartoons
    often outline in dark colours rather than black. The geometry stays that of the original."""
    root = ET.fromstring(svg_bytes)

    def walk(el, fill, stroke, opacity, hidden):
        tag = el.tag.split("}")[-1]
        if tag in ("defs", "metadata", "title", "desc", "clipPath", "mask", "linearGradient",
                   "radialGradient", "pattern", "symbol", "filter", "style", "script"):
            return
        style = _style_dict(el)
        f = _get(el, style, "fill")
        s = _get(el, style, "stroke")
        if f is not None and f.strip() not in ("inherit",):
            fill = f
        if s is not None and s.strip() not in ("inherit",):
            stroke = s
        op = opacity * _float(_get(el, style, "opacity"), 1.0)
        disp = _get(el, style, "display")
        vis = _get(el, style, "visibility")
        hide = hidden or (disp is not None and disp.strip() == "none") or (vis is not None and vis.strip() == "hidden")
        for k in ("filter", "mask"):
            style.pop(k, None)
            if k in el.attrib:
                del el.attrib[k]
        if tag in SHAPES:
            fop = op * _float(_get(el, style, "fill-opacity"), 1.0)
            sop = op * _float(_get(el, style, "stroke-opacity"), 1.0)
            fc = parse_color(fill if fill is not None else "black")
            sc = parse_color(stroke if stroke is not None else "none")
            for key in ("fill", "stroke", "fill-opacity", "stroke-opacity", "opacity"):
                style.pop(key, None)
            if isinstance(fc, tuple) and luminance(fc) < dark and fop > 0.6 and not hide:
                el.set("fill", "#000000")
            elif fc is None:
                el.set("fill", "none")
            else:
                el.set("fill", "#ffffff")
            if isinstance(sc, tuple) and luminance(sc) < dark_stroke and sop > 0.6 and not hide:
                el.set("stroke", "#000000")
            else:
                el.set("stroke", "none")
            el.set("fill-opacity", "1")
            el.set("stroke-opacity", "1")
            el.set("opacity", "1")
            _set_style(el, style)
        for child in list(el):
            walk(child, fill, stroke, op, hide)

    walk(root, None, None, 1.0, False)
    return ET.tostring(root)


def render(svg_bytes, zoom=None, width=None):
    """Rasterises SVG bytes to an RGBA numpy array (transparent background)."""
    args = ["rsvg-convert", "-f", "png"]
    if zoom is not None:
        args += ["-z", f"{zoom:.6f}"]
    if width is not None:
        args += ["-w", str(width), "-a"]
    p = subprocess.run(args, input=svg_bytes, capture_output=True, check=True)
    return np.asarray(Image.open(io.BytesIO(p.stdout)).convert("RGBA"))


def content_bbox(rgba, alpha_min=8):
    a = rgba[..., 3] > alpha_min
    ys, xs = np.nonzero(a)
    if len(xs) == 0:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def on_white(rgba):
    a = rgba[..., 3:4].astype(np.float32) / 255.0
    rgb = rgba[..., :3].astype(np.float32)
    return (rgb * a + 255.0 * (1 - a)).round().clip(0, 255).astype(np.uint8)
