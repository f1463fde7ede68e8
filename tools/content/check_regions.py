#!/usr/bin/python3
"""Checks that every processing image labels cleanly, the way the game labels it: pixels with
red 255 are paintable, 4-connected paintable pixels form one region, regions smaller than the
game's minimum region size would be merged away and must not exist. Each colouring album's
drawings must also keep to the rule of the album's age group (albums.json "ageGroups":
maxRegions, minRegionPixels); tile albums are only looked at and have no such rule.

Usage: check_regions.py [CONTENT_DIR] [--min-size N] [--quiet] [--regionlabel TOOL]
With --regionlabel, the game's own labeller (build*/regionlabel) labels every image too and must
find the same number of regions and the same smallest region.
Exit status 1 when a drawing breaks a rule."""
import json
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image
from scipy import ndimage

SIZES = {(1024, 720), (720, 1024)}
FOUR = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]], bool)


def check(path, min_size):
    """Returns (regions, smallest region size, problems)."""
    problems = []
    img = Image.open(path)
    if img.size not in SIZES:
        problems.append(f"size {img.size[0]}x{img.size[1]}")
    px = np.asarray(img.convert("RGBA"))
    paintable = px[..., 0] == 255
    if not np.all(px[paintable] == 255):
        problems.append("paintable pixels that are not exactly white")
    line = px[~paintable]
    if line.size and line[..., :3].astype(int).sum(axis=-1).max() > 3 * 128:
        problems.append("light line pixels (anti-aliasing left)")
    lab, n = ndimage.label(paintable, structure=FOUR)
    sizes = np.bincount(lab.ravel(), minlength=n + 1)[1:]
    smallest = int(sizes.min()) if n else 0
    tiny = int((sizes < min_size).sum())
    if n == 0:
        problems.append("no paintable region")
    if tiny:
        problems.append(f"{tiny} region(s) below {min_size} px")
    return n, smallest, sorted(int(s) for s in sizes)[:3], problems


def regionlabel(tool, path, min_size):
    """(regions, smallest) as the game's labeller reports them, or None when it fails."""
    p = subprocess.run([tool, path, str(min_size), "--smallest", "1"], capture_output=True, text=True)
    m = re.search(r"regions: (\d+)", p.stdout)
    if p.returncode != 0 or not m:
        return None
    s = re.search(r"^\s+\d+: (\d+) at", p.stdout, re.M)
    return int(m.group(1)), int(s.group(1)) if s else 0


def processing_images(content):
    doc = json.load(open(os.path.join(content, "albums", "albums.json"), encoding="utf-8"))
    for album in doc["albums"]:
        for d in album["drawings"]:
            yield album["id"], os.path.join(content, album["folder"], d["textureNamePrefix"] + ".png")
    return doc


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    content = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
    doc = json.load(open(os.path.join(content, "albums", "albums.json"), encoding="utf-8"))
    min_size = doc.get("minRegionSize", 64)
    if "--min-size" in sys.argv:
        min_size = int(sys.argv[sys.argv.index("--min-size") + 1])
    quiet = "--quiet" in sys.argv
    tool = sys.argv[sys.argv.index("--regionlabel") + 1] if "--regionlabel" in sys.argv else None
    if tool in args:
        args.remove(tool)
    groups = doc.get("ageGroups", [])
    rules = {}
    for album in doc["albums"]:
        if album.get("kind") == "tiles":
            continue
        idx = album.get("ageGroupIndex", -1)
        if not 0 <= idx < len(groups):
            print(f"FAIL album {album['id']}: ageGroupIndex {idx} is not in the age-group list")
            return 1
        rules[album["id"]] = groups[idx]
    bad = 0
    count = 0
    for album_id, path in processing_images(content):
        count += 1
        if not os.path.exists(path):
            print(f"MISSING {path}")
            bad += 1
            continue
        n, smallest, three, problems = check(path, min_size)
        rule = rules.get(album_id)
        if rule:
            top = rule.get("maxRegions")
            if top is not None and n > top:
                problems.append(f"{n} regions, its age group ({rule['fromAge']}-{rule['toAge']}) allows {top}")
            if smallest < rule.get("minRegionPixels", 0):
                problems.append(f"region of {smallest} px, its age group ({rule['fromAge']}-{rule['toAge']}) "
                                f"needs {rule['minRegionPixels']}")
        if tool:
            theirs = regionlabel(tool, path, min_size)
            if theirs is None:
                problems.append("regionlabel failed")
            elif theirs != (n, smallest):
                problems.append(f"regionlabel finds {theirs[0]} regions, smallest {theirs[1]}")
        name = os.path.basename(path)[:-4]
        if problems:
            bad += 1
        if problems or not quiet:
            status = "FAIL " + "; ".join(problems) if problems else "ok"
            print(f"{album_id:10s} {name:24s} regions {n:4d}  smallest {smallest:7d}  {three}  {status}")
    checker = " (also checked with " + tool + ")" if tool else ""
    print(f"{count} processing images, minimum region size {min_size}: {count - bad} clean, {bad} failing{checker}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
