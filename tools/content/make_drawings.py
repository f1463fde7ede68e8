"""Builds every drawing of the catalogue (processing, _col, _hd, _bol pictures) and
content/albums/albums.json. Usage: make_drawings.py CONTENT_DIR [OPENCLIPART_SVG_DIR]"""
import json
import os
import sys
from multiprocessing import Pool

import numpy as np
from PIL import Image

import catalog
import lineart as la
import procedural

SVG_ROOT = "/usr/share/openclipart/svg"


def out_dir(content, album):
    if album["delivery"] == "server":
        return os.path.join(content, "server", album["id"])
    path = catalog.TILES_PATH if album["kind"] == "tiles" else catalog.DRAWINGS_PATH
    return os.path.join(content, path)


def save(arr, path, rgb=False):
    img = Image.fromarray(arr[..., :3] if rgb else arr, "RGB" if rgb else "RGBA")
    img.save(path, optimize=False, compress_level=9)


def source_svg(src, svg_root):
    if src.startswith("proc:"):
        return procedural.svg(src[5:])
    with open(os.path.join(svg_root, src), "rb") as f:
        return f.read()


def keep_min_area(album):
    """Pockets smaller than this are filled into the line: the album's age-group minimum
    (tiles are only looked at, never coloured, so they keep the general minimum)."""
    if album["kind"] == "tiles":
        return la.KEEP_MIN_AREA
    return max(la.KEEP_MIN_AREA, catalog.AGE_GROUPS[album["ageGroupIndex"]]["minRegionPixels"])


def build(job):
    prefix, src, folder, svg_root, min_area = job
    data = source_svg(src, svg_root)
    probe = la.st.render(data, width=400)
    bb = la.st.content_bbox(probe)
    size = la.canvas_size(bb[2] - bb[0], bb[3] - bb[1])
    col, line = la.rasterise_pair(data, size)
    mask = la.line_mask(line, col)
    raw_regions, raw_min = la.region_stats(mask)
    mask = la.clean_regions(mask, min_area)
    regions, smallest = la.region_stats(mask)
    cov = la.smooth_lines(mask)
    proc = la.processing_image(mask)
    complete = la.complete_image(col, cov)
    save(proc, os.path.join(folder, prefix + ".png"))
    save(la.hd_image(cov), os.path.join(folder, prefix + "_hd.png"), rgb=True)
    save(complete, os.path.join(folder, prefix + "_col.png"), rgb=True)
    save(la.hint_image(mask, complete, cov), os.path.join(folder, prefix + "_bol.png"), rgb=True)
    return dict(prefix=prefix, width=size[0], height=size[1], regions=regions, smallest=smallest,
                rawRegions=raw_regions, rawSmallest=raw_min)


def main():
    content = sys.argv[1]
    svg_root = sys.argv[2] if len(sys.argv) > 2 else SVG_ROOT
    only = set(os.environ.get("CONTENT_ONLY", "").split()) - {""}
    jobs = []
    for album in catalog.ALBUMS:
        folder = out_dir(content, album)
        os.makedirs(folder, exist_ok=True)
        for prefix, src in album["drawings"]:
            if not only or prefix in only:
                jobs.append((prefix, src, folder, svg_root, keep_min_area(album)))
    with Pool(int(os.environ.get("CONTENT_JOBS", min(os.cpu_count() or 2, 6)))) as pool:
        results = {r["prefix"]: r for r in pool.map(build, jobs, chunksize=1)}

    albums = []
    for album in catalog.ALBUMS:
        entry = dict(id=album["id"], albumName=album["albumName"], titleKey=album["titleKey"],
                     ageGroupIndex=album["ageGroupIndex"], kind=album["kind"],
                     delivery=album["delivery"])
        if album["delivery"] == "server":
            entry["folder"] = "server/" + album["id"] + "/"
        else:
            entry["folder"] = catalog.TILES_PATH if album["kind"] == "tiles" else catalog.DRAWINGS_PATH
        entry["drawings"] = []
        for prefix, _src in album["drawings"]:
            if prefix not in results:
                continue
            r = results[prefix]
            entry["drawings"].append(dict(
                drawingName=prefix, textureNamePrefix=prefix, nameKey="DrawingName." + prefix,
                orientation="landscape" if r["width"] > r["height"] else "portrait",
                width=r["width"], height=r["height"], regions=r["regions"],
                smallestRegion=r["smallest"]))
        albums.append(entry)
    doc = dict(version=1, minRegionSize=la.GAME_MIN_REGION_SIZE,
               ageGroups=[{k: v for k, v in g.items() if v is not None} for g in catalog.AGE_GROUPS],
               albums=albums)
    os.makedirs(os.path.join(content, "albums"), exist_ok=True)
    with open(os.path.join(content, "albums", "albums.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=2, ensure_ascii=False)
        f.write("\n")
    for p in sorted(results):
        r = results[p]
        print(f"{p:24s} {r['width']}x{r['height']} regions {r['regions']:4d} smallest {r['smallest']:6d}"
              f"  (before cleaning: {r['rawRegions']} / {r['rawSmallest']})")


if __name__ == "__main__":
    main()
