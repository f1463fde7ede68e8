"""Draws content/contact-sheet.png: every drawing (complete, line art and hint pictures) and every
maker shape (outline levels and silhouette). Usage: contact_sheet.py CONTENT_DIR [OUT.png] [--only-drawings]"""
import json
import os
import sys

from PIL import Image, ImageDraw, ImageFont

CELL = 150
PAD = 6
FONT_PATHS = ["/usr/share/fonts/truetype/andika/Andika-Regular.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]


def font(size):
    for p in FONT_PATHS:
        if os.path.exists(p):
            return ImageFont.truetype(p, size)
    return ImageFont.load_default()


def thumb(path, bg=(255, 255, 255)):
    img = Image.open(path).convert("RGBA")
    img.thumbnail((CELL, CELL), Image.LANCZOS)
    cell = Image.new("RGB", (CELL, CELL), bg)
    cell.paste(img, ((CELL - img.width) // 2, (CELL - img.height) // 2), img)
    return cell


def rows_for_drawings(content):
    """Albums grouped by age group (tile albums last); under each drawing its prefix, region
    count, smallest region and age group."""
    doc = json.load(open(os.path.join(content, "albums", "albums.json"), encoding="utf-8"))
    groups = doc.get("ageGroups", [])

    def group_text(i):
        if not 0 <= i < len(groups):
            return "?"
        g = groups[i]
        return f"{g['fromAge']}+" if g["toAge"] >= 99 else f"{g['fromAge']}-{g['toAge']}"

    rows = []
    order = sorted(doc["albums"], key=lambda a: (a["kind"] == "tiles", a["ageGroupIndex"]))
    for album in order:
        folder = os.path.join(content, album["folder"])
        items = []
        age = group_text(album["ageGroupIndex"])
        for d in album["drawings"]:
            p = os.path.join(folder, d["textureNamePrefix"])
            label = (f"{d['textureNamePrefix']}   {d['regions']} regions, smallest {d['smallestRegion']} px,"
                     f" age {age}")
            items.append((label, [p + "_col.png", p + ".png", p + "_bol.png"]))
        g = groups[album["ageGroupIndex"]] if 0 <= album["ageGroupIndex"] < len(groups) else {}
        rule = ""
        if album["kind"] != "tiles" and g:
            rule = (f": at most {g['maxRegions']} regions," if g.get("maxRegions") else ": ") + \
                   f" none under {g.get('minRegionPixels', 0)} px"
        head = "memory tiles" if album["kind"] == "tiles" else f"age {age}"
        rows.append((f"{head} – {album['id']} ({album['delivery']}, {album['kind']}){rule}", items))
    return rows


def rows_for_shapes(content):
    path = os.path.join(content, "shapes", "shapes.json")
    if not os.path.exists(path):
        return []
    doc = json.load(open(path, encoding="utf-8"))
    rows = []
    for cat in doc["categories"]:
        items = []
        for s in cat["shapes"]:
            files = [os.path.join(content, "shapes", lvl["texture"]) for lvl in s["levels"]]
            files.append(os.path.join(content, "shapes", s["interior"]))
            items.append((s["name"], files))
        rows.append((f"shapes: {cat['name']}", items))
    return rows


def main():
    content = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else os.path.join(content, "contact-sheet.png")
    rows = rows_for_drawings(content)
    if "--only-drawings" not in sys.argv:
        rows += rows_for_shapes(content)
    per_line = 4  # items per line
    title_h, label_h = 26, 18
    f_title, f_label = font(18), font(12)
    lines = []
    for title, items in rows:
        lines.append(("title", title))
        for i in range(0, len(items), per_line):
            lines.append(("items", items[i:i + per_line]))
    width = max(per_line * (4 * (CELL + PAD) + 20), 800)
    height = sum(title_h if k == "title" else CELL + label_h + PAD for k, _ in lines) + 20
    sheet = Image.new("RGB", (width, height), (236, 236, 240))
    draw = ImageDraw.Draw(sheet)
    y = 10
    for kind, val in lines:
        if kind == "title":
            draw.text((10, y + 3), val, fill=(40, 40, 60), font=f_title)
            y += title_h
            continue
        x = 10
        for name, files in val:
            for j, f in enumerate(files):
                bg = (200, 210, 220) if name and f.endswith("_interior.png") else (255, 255, 255)
                sheet.paste(thumb(f, bg), (x + j * (CELL + 2), y))
            draw.text((x, y + CELL + 2), name, fill=(20, 20, 20), font=f_label)
            x += 4 * (CELL + PAD) + 20 - (0 if len(files) >= 4 else 0)
        y += CELL + label_h + PAD
    # A palette keeps the sheet small; it is for looking at, not for the game.
    sheet.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(out, optimize=True)
    print(out, sheet.size)


if __name__ == "__main__":
    main()
