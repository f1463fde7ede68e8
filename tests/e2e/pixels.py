#!/usr/bin/env python3
"""Pixel checks on the program's screenshots for the end-to-end scripts.

PNGs are decoded by ffmpeg (scripts/packages.txt): the game writes every row
Paeth-filtered, which pure Python decodes far too slowly for a test.

  pixels.py same A.png B.png X Y W H [TOLERANCE]
      exit 0 when the rectangles match (every channel within TOLERANCE, default 0)
  pixels.py share A.png X Y W H RULE
      print the share (0..1) of pixels in the rectangle that match RULE,
      comparisons joined by commas, e.g. "r>150,g<100,b<100"
  pixels.py jpeg FILE
      print "WIDTH HEIGHT" of a JFIF file; exit 1 when it is not one
  pixels.py checks < LIST
      one check a line, each picture decoded once; prints "FAILED: MESSAGE: why"
      for every check that fails and exits with their number:
        same A.png B.png X Y W H TOLERANCE MESSAGE
        atleast A.png X Y W H RULE SHARE MESSAGE
        atmost A.png X Y W H RULE SHARE MESSAGE
"""
import functools
import operator
import os
import re
import struct
import subprocess
import sys

OPS = {">": operator.gt, "<": operator.lt, ">=": operator.ge, "<=": operator.le, "=": operator.eq}


def size_of(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        sys.exit(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


@functools.lru_cache(maxsize=None)
def pixels_of(path):
    """The whole picture as RGB rows, decoded once per run of this script."""
    w, h = size_of(path)
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"],
                         capture_output=True, check=False)
    if out.returncode != 0 or len(out.stdout) != w * h * 3:
        sys.exit(f"cannot decode {path}: {out.stderr.decode().strip()}")
    return w, h, out.stdout


def region(path, x, y, w, h):
    width, height, data = pixels_of(path)
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
        sys.exit(f"the {w}x{h} rectangle at {x},{y} is not inside the {width}x{height} picture {path}")
    return b"".join(data[(row * width + x) * 3:(row * width + x + w) * 3] for row in range(y, y + h))


def differences(a, b, x, y, w, h, tolerance=0):
    """None when the rectangles match, else what differs."""
    pa, pb = region(a, x, y, w, h), region(b, x, y, w, h)
    if pa == pb:
        return None
    diff, box = 0, [w, h, -1, -1]
    for i in range(0, len(pa), 3):
        if max(abs(pa[i + k] - pb[i + k]) for k in range(3)) > tolerance:
            diff += 1
            px, py = (i // 3) % w, (i // 3) // w
            box = [min(box[0], px), min(box[1], py), max(box[2], px), max(box[3], py)]
    if diff == 0:
        return None
    return (f"{diff} of {w * h} pixels differ by more than {tolerance}, within "
            f"x {x + box[0]}..{x + box[2]}, y {y + box[1]}..{y + box[3]}")


def share_of(path, x, y, w, h, rule):
    tests = []
    for part in rule.split(","):
        m = re.fullmatch(r"\s*([rgb])\s*(>=|<=|>|<|=)\s*(\d+)\s*", part)
        if not m:
            sys.exit(f"bad colour rule part '{part}'")
        tests.append(("rgb".index(m.group(1)), OPS[m.group(2)], int(m.group(3))))
    p = region(path, x, y, w, h)
    hits = sum(1 for i in range(0, len(p), 3) if all(op(p[i + c], v) for c, op, v in tests))
    return hits / (w * h)


def checks(lines):
    failed = 0
    for line in lines:
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        if f[0] == "same" and len(f) >= 9:
            why = differences(f[1], f[2], *map(int, f[3:8]))
            why = why and f"{why} ({os.path.basename(f[1])}, {os.path.basename(f[2])})"
            message = " ".join(f[8:])
        elif f[0] in ("atleast", "atmost") and len(f) >= 8:
            got, wanted = share_of(f[1], *map(int, f[2:6]), f[6]), float(f[7])
            ok = got >= wanted if f[0] == "atleast" else got <= wanted
            why = None if ok else (f"{got:.4f} of the pixels at ({' '.join(f[2:6])}) of "
                                   f"{os.path.basename(f[1])} are {f[6]}, wanted "
                                   f"{'at least' if f[0] == 'atleast' else 'at most'} {wanted}")
            message = " ".join(f[8:])
        else:
            sys.exit(f"bad check line: {line.strip()}")
        if why:
            print(f"FAILED: {message}: {why}")
            failed += 1
    return failed


def jpeg(path):
    data = open(path, "rb").read()
    if data[:2] != b"\xff\xd8" or data[6:11] != b"JFIF\0":
        print(f"{path} is not a JFIF file")
        return 1
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            break
        marker, length = data[i + 1], int.from_bytes(data[i + 2:i + 4], "big")
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            print(int.from_bytes(data[i + 7:i + 9], "big"), int.from_bytes(data[i + 5:i + 7], "big"))
            return 0
        i += 2 + length
    print(f"{path} has no frame header")
    return 1


def main(argv):
    if len(argv) in (8, 9) and argv[1] == "same":
        why = differences(argv[2], argv[3], *map(int, argv[4:9]))
        if why:
            print(why)
        return 1 if why else 0
    if len(argv) == 8 and argv[1] == "share":
        print(f"{share_of(argv[2], *map(int, argv[3:7]), argv[7]):.4f}")
        return 0
    if len(argv) == 2 and argv[1] == "checks":
        return min(checks(sys.stdin), 100)
    if len(argv) == 3 and argv[1] == "jpeg":
        return jpeg(argv[2])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
