"""Maker shapes: outline pictures per scale level and interior silhouettes, drawn from small
hand-written vector descriptions (100 x 100 units). Usage: shapes.py CONTENT_DIR"""
import io
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

BASE = 256               # texture size of the first level (shape scale 1)
LEVELS = [1.0, 1.5, 2.0]  # maxScale of each level; texture size = BASE * maxScale
LINE_PX = 7.0             # outline width in texture pixels, the same at every level
MIN_SCALE, MAX_SCALE = 0.75, 2.0
LINE = "#1e1e22"

# Each shape: list of (kind, svg element) painted in order. "body" parts are filled white and
# outlined (later parts cover the lines of earlier ones) and form the silhouette; "line" parts
# are only stroked.
SHAPES = {
    "animals": {
        "fish": [
            ("body", '<path d="M78 50 L96 32 L96 68 Z"/>'),
            ("body", '<ellipse cx="46" cy="50" rx="38" ry="24"/>'),
            ("line", '<circle cx="26" cy="44" r="4"/>'),
            ("line", '<path d="M54 34 Q62 50 54 66"/>'),
        ],
        "cat": [
            ("body", '<path d="M16 44 L20 8 L44 26 Z"/>'),
            ("body", '<path d="M84 44 L80 8 L56 26 Z"/>'),
            ("body", '<ellipse cx="50" cy="56" rx="38" ry="34"/>'),
            ("line", '<circle cx="36" cy="50" r="5"/>'),
            ("line", '<circle cx="64" cy="50" r="5"/>'),
            ("line", '<path d="M44 64 L56 64 L50 71 Z M50 71 Q44 80 36 76 M50 71 Q56 80 64 76"/>'),
        ],
        "bird": [
            ("body", '<path d="M14 46 L4 36 L8 58 Z"/>'),
            ("body", '<ellipse cx="42" cy="58" rx="32" ry="24"/>'),
            ("body", '<path d="M84 36 L98 42 L84 48 Z"/>'),
            ("body", '<circle cx="72" cy="38" r="16"/>'),
            ("line", '<circle cx="76" cy="34" r="3"/>'),
            ("line", '<path d="M26 56 Q42 78 58 56"/>'),
            ("line", '<path d="M38 82 L34 94 M50 82 L52 94"/>'),
        ],
        "snail": [
            ("body", '<path d="M6 84 Q6 70 30 70 L80 70 Q92 60 90 44 L98 40 L96 30 L90 40 Q86 30 84 38 L84 44 Q84 56 78 84 Z"/>'),
            ("body", '<circle cx="46" cy="48" r="30"/>'),
            ("line", '<path d="M46 48 m-6 0 a6 6 0 1 1 12 0 a12 12 0 1 1 -24 0 a18 18 0 1 1 36 0"/>'),
        ],
        "butterfly": [
            ("body", '<ellipse cx="30" cy="32" rx="24" ry="22"/>'),
            ("body", '<ellipse cx="70" cy="32" rx="24" ry="22"/>'),
            ("body", '<ellipse cx="32" cy="70" rx="18" ry="18"/>'),
            ("body", '<ellipse cx="68" cy="70" rx="18" ry="18"/>'),
            ("body", '<ellipse cx="50" cy="52" rx="7" ry="36"/>'),
            ("line", '<path d="M47 18 Q40 6 32 6 M53 18 Q60 6 68 6"/>'),
            ("line", '<circle cx="28" cy="32" r="8"/>'),
            ("line", '<circle cx="72" cy="32" r="8"/>'),
        ],
        "turtle": [
            ("body", '<ellipse cx="84" cy="56" rx="12" ry="10"/>'),
            ("body", '<rect x="18" y="60" width="14" height="20" rx="6"/>'),
            ("body", '<rect x="60" y="60" width="14" height="20" rx="6"/>'),
            ("body", '<path d="M8 64 Q10 20 46 20 Q82 20 84 64 Z"/>'),
            ("line", '<path d="M28 64 L34 40 L58 40 L64 64 M34 40 L46 22 L58 40"/>'),
            ("line", '<circle cx="88" cy="54" r="2.5"/>'),
        ],
    },
    "home": {
        "house": [
            ("body", '<rect x="18" y="44" width="64" height="50"/>'),
            ("body", '<path d="M8 48 L50 10 L92 48 Z"/>'),
            ("line", '<rect x="42" y="64" width="16" height="30"/>'),
            ("line", '<rect x="24" y="54" width="12" height="12"/>'),
            ("line", '<rect x="64" y="54" width="12" height="12"/>'),
        ],
        "cup": [
            ("body", '<path d="M70 36 Q96 36 94 54 Q92 72 66 70"/>'),
            ("body", '<path d="M14 24 L76 24 L70 84 Q68 92 60 92 L30 92 Q22 92 20 84 Z"/>'),
            ("line", '<path d="M30 16 Q26 10 30 4 M45 16 Q41 10 45 4 M60 16 Q56 10 60 4"/>'),
            ("line", '<path d="M24 40 L66 40"/>'),
        ],
        "chair": [
            ("body", '<rect x="24" y="6" width="52" height="50" rx="8"/>'),
            ("body", '<rect x="20" y="54" width="60" height="12" rx="4"/>'),
            ("body", '<rect x="24" y="64" width="9" height="32" rx="3"/>'),
            ("body", '<rect x="67" y="64" width="9" height="32" rx="3"/>'),
            ("line", '<path d="M38 16 L38 46 M50 16 L50 46 M62 16 L62 46"/>'),
        ],
        "lamp": [
            ("body", '<rect x="24" y="84" width="52" height="10" rx="5"/>'),
            ("body", '<rect x="45" y="50" width="10" height="36"/>'),
            ("body", '<path d="M30 12 L70 12 L86 54 L14 54 Z"/>'),
            ("line", '<path d="M22 40 L78 40"/>'),
        ],
        "clock": [
            ("body", '<circle cx="22" cy="18" r="12"/>'),
            ("body", '<circle cx="78" cy="18" r="12"/>'),
            ("body", '<circle cx="50" cy="54" r="40"/>'),
            ("line", '<path d="M50 54 L50 28 M50 54 L68 64"/>'),
            ("line", '<circle cx="50" cy="54" r="3"/>'),
        ],
        "teapot": [
            ("body", '<path d="M76 56 L96 34 L92 30 L70 48 Z"/>'),
            ("body", '<path d="M20 44 Q0 44 4 62 Q8 76 24 72"/>'),
            ("body", '<circle cx="50" cy="22" r="7"/>'),
            ("body", '<path d="M14 66 Q14 30 50 30 Q86 30 86 66 Q86 90 50 90 Q14 90 14 66 Z"/>'),
            ("line", '<path d="M18 52 L82 52"/>'),
        ],
    },
    "nature": {
        "sun": [
            ("body", '<path d="M50 2 L58 22 L78 12 L74 34 L96 36 L80 52 L96 66 L74 68 L80 90 L58 80 L50 98 L42 80 L20 90 L26 68 L4 66 L20 52 L4 36 L26 34 L20 12 L42 22 Z"/>'),
            ("body", '<circle cx="50" cy="51" r="24"/>'),
            ("line", '<circle cx="42" cy="46" r="3"/><circle cx="58" cy="46" r="3"/>'),
            ("line", '<path d="M40 58 Q50 66 60 58"/>'),
        ],
        "cloud": [
            ("body", '<path d="M20 78 Q2 78 4 62 Q6 46 24 48 Q24 24 46 24 Q62 24 68 38 Q78 30 88 40 Q98 50 92 62 Q98 78 80 78 Z"/>'),
            ("line", '<path d="M30 62 Q40 70 50 62"/>'),
        ],
        "tree": [
            ("body", '<path d="M40 96 L44 56 L56 56 L60 96 Z"/>'),
            ("body", '<path d="M50 4 Q78 6 80 30 Q96 40 88 58 Q82 72 62 66 Q50 76 38 66 Q18 72 12 58 Q4 40 20 30 Q22 6 50 4 Z"/>'),
            ("line", '<circle cx="34" cy="36" r="6"/><circle cx="64" cy="30" r="6"/><circle cx="56" cy="52" r="6"/>'),
        ],
        "flower": [
            ("body", '<path d="M47 56 L53 56 L53 98 L47 98 Z"/>'),
            ("body", '<path d="M52 82 Q70 62 86 70 Q72 88 52 86 Z"/>'),
            ("body", '<circle cx="50" cy="14" r="14"/><circle cx="76" cy="30" r="14"/><circle cx="68" cy="58" r="14"/><circle cx="32" cy="58" r="14"/><circle cx="24" cy="30" r="14"/>'),
            ("body", '<circle cx="50" cy="38" r="16"/>'),
        ],
        "leaf": [
            ("body", '<path d="M12 90 Q6 30 60 12 Q86 4 94 6 Q96 40 80 62 Q58 92 12 90 Z"/>'),
            ("line", '<path d="M12 90 Q44 56 88 12 M40 62 L36 40 M56 46 L56 26 M40 62 L62 64 M56 46 L76 48"/>'),
        ],
        "mountain": [
            ("body", '<path d="M2 92 L36 30 L52 56 L68 22 L98 92 Z"/>'),
            ("line", '<path d="M28 44 L36 50 L42 42 M60 38 L68 44 L76 36"/>'),
        ],
    },
    "vehicles": {
        "car": [
            ("body", '<path d="M24 46 L34 24 L66 24 L78 46 Z"/>'),
            ("body", '<rect x="6" y="44" width="88" height="26" rx="10"/>'),
            ("body", '<circle cx="28" cy="72" r="12"/>'),
            ("body", '<circle cx="72" cy="72" r="12"/>'),
            ("line", '<path d="M36 30 L30 44 M50 26 L50 44 M64 30 L70 44"/>'),
            ("line", '<circle cx="28" cy="72" r="4"/><circle cx="72" cy="72" r="4"/>'),
        ],
        "boat": [
            ("body", '<path d="M52 8 L52 58 L90 58 Z"/>'),
            ("body", '<path d="M46 14 L46 58 L14 58 Z"/>'),
            ("body", '<path d="M4 62 L96 62 L82 86 L18 86 Z"/>'),
            ("line", '<circle cx="34" cy="74" r="4"/><circle cx="50" cy="74" r="4"/><circle cx="66" cy="74" r="4"/>'),
        ],
        "rocket": [
            ("body", '<path d="M32 60 L14 84 L36 78 Z"/>'),
            ("body", '<path d="M68 60 L86 84 L64 78 Z"/>'),
            ("body", '<path d="M40 80 L50 98 L60 80 Z"/>'),
            ("body", '<path d="M50 2 Q74 24 68 80 L32 80 Q26 24 50 2 Z"/>'),
            ("line", '<circle cx="50" cy="40" r="9"/>'),
            ("line", '<path d="M36 22 L64 22"/>'),
        ],
        "train": [
            ("body", '<rect x="58" y="14" width="36" height="44" rx="4"/>'),
            ("body", '<rect x="18" y="22" width="14" height="20"/>'),
            ("body", '<rect x="6" y="40" width="88" height="34" rx="6"/>'),
            ("body", '<circle cx="24" cy="78" r="12"/><circle cx="52" cy="78" r="12"/><circle cx="80" cy="78" r="10"/>'),
            ("line", '<rect x="66" y="22" width="20" height="16"/>'),
            ("line", '<path d="M14 8 Q24 2 30 10 Q38 4 42 12"/>'),
        ],
        "plane": [
            ("body", '<path d="M42 44 L30 8 L44 8 L66 44 Z"/>'),
            ("body", '<path d="M42 56 L30 92 L44 92 L66 56 Z"/>'),
            ("body", '<path d="M10 40 L4 28 L14 28 L24 42 Z"/>'),
            ("body", '<path d="M6 50 Q6 40 20 40 L82 40 Q98 42 98 50 Q98 58 82 60 L20 60 Q6 60 6 50 Z"/>'),
            ("line", '<circle cx="74" cy="50" r="3"/><circle cx="62" cy="50" r="3"/><circle cx="50" cy="50" r="3"/>'),
        ],
        "truck": [
            ("body", '<rect x="4" y="18" width="58" height="50" rx="3"/>'),
            ("body", '<path d="M62 34 L84 34 L96 52 L96 68 L62 68 Z"/>'),
            ("body", '<circle cx="22" cy="74" r="11"/><circle cx="78" cy="74" r="11"/>'),
            ("line", '<path d="M68 40 L82 40 L90 52 L68 52 Z"/>'),
            ("line", '<circle cx="22" cy="74" r="4"/><circle cx="78" cy="74" r="4"/>'),
        ],
    },
}


def svg_doc(parts, size, mode):
    """mode 'outline': painter's order, white fill and dark stroke; mode 'interior': bodies
    filled white with a stroke half a line wide, so the silhouette reaches the line's middle."""
    unit = 100.0 / (size - 2 * LINE_PX)  # keep a margin so the stroke is never clipped
    sw = LINE_PX * unit
    pad = LINE_PX * unit
    vb = f"{-pad} {-pad} {100 + 2 * pad} {100 + 2 * pad}"
    body = []
    for kind, el in parts:
        if mode == "outline":
            fill = "#ffffff" if kind == "body" else "none"
            body.append(f'<g fill="{fill}" stroke="{LINE}" stroke-width="{sw:.4f}" '
                        f'stroke-linejoin="round" stroke-linecap="round">{el}</g>')
        elif kind == "body":
            body.append(f'<g fill="#ffffff" stroke="#ffffff" stroke-width="{sw:.4f}" '
                        f'stroke-linejoin="round">{el}</g>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="{vb}">'
            + "".join(body) + "</svg>").encode()


def rasterise(svg, size):
    p = subprocess.run(["rsvg-convert", "-w", str(size * 2), "-h", str(size * 2), "-f", "png"],
                       input=svg, capture_output=True, check=True)
    img = Image.open(io.BytesIO(p.stdout)).convert("RGBA")
    return img.resize((size, size), Image.LANCZOS)


def outline_png(parts, size):
    img = np.asarray(rasterise(svg_doc(parts, size, "outline"), size)).astype(np.float32)
    a = img[..., 3] / 255.0
    grey = img[..., :3].mean(axis=2) * a + 255 * (1 - a)
    cover = np.clip((255 - grey) / (255 - 30), 0, 1)
    out = np.zeros(img.shape, np.uint8)
    out[..., 0], out[..., 1], out[..., 2] = 30, 30, 34
    out[..., 3] = (cover * 255).round().astype(np.uint8)
    return Image.fromarray(out, "RGBA")


def interior_png(parts, size):
    img = np.asarray(rasterise(svg_doc(parts, size, "interior"), size))
    out = np.zeros(img.shape, np.uint8)
    out[..., :3] = 255
    out[..., 3] = img[..., 3]
    return Image.fromarray(out, "RGBA")


def main():
    content = sys.argv[1]
    root = os.path.join(content, "shapes")
    cats = []
    for cat, shapes in SHAPES.items():
        os.makedirs(os.path.join(root, cat), exist_ok=True)
        entries = []
        for name, parts in shapes.items():
            levels = []
            for i, m in enumerate(LEVELS):
                size = int(BASE * m)
                rel = f"{cat}/{name}_lvl{i}.png"
                outline_png(parts, size).save(os.path.join(root, rel), optimize=True)
                levels.append(dict(name=f"TextureLvl{i}", texture=rel, maxScale=m, size=size,
                                   lineWidth=LINE_PX))
            rel = f"{cat}/{name}_interior.png"
            interior_png(parts, int(BASE * LEVELS[-1])).save(os.path.join(root, rel), optimize=True)
            entries.append(dict(name=name, titleKey=f"Maker.Shape.{name.capitalize()}",
                                minScaleValue=MIN_SCALE, maxScaleValue=MAX_SCALE,
                                levels=levels, interior=rel))
        cats.append(dict(name=cat, titleKey=f"Maker.Category.{cat.capitalize()}",
                         icon=f"{cat}/{next(iter(shapes))}_lvl0.png", shapes=entries))
    doc = dict(version=1, baseSize=BASE, categories=cats)
    with open(os.path.join(root, "shapes.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    print(f"shapes: {sum(len(c['shapes']) for c in cats)} in {len(cats)} categories")


if __name__ == "__main__":
    main()
