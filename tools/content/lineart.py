"""Turning clip-art into the four pictures of a drawing."""
import numpy as np
from PIL import Image
from scipy import ndimage

import svgtools as st

# Regions the region engine will merge away are below this size (pixels); the game uses it as
# the processing image's minRegionSize.
GAME_MIN_REGION_SIZE = 64
# What generation keeps: a paintable region must be at least this big and this thick, so that a
# child's finger can find it. Everything smaller is turned into line.
KEEP_MIN_AREA = 240
KEEP_MIN_RADIUS = 3.0

LINE_RGB = (24, 24, 28)
SS = 2  # supersampling of the rasteriser

# Colours of the sand pens (ColorCategory order without the peeler), used for the hint pictures.
PEN_COLOURS = {
    "White": (255, 255, 255), "Black": (50, 50, 55), "Pink": (250, 150, 195), "Brown": (150, 95, 55),
    "Turquoise": (64, 200, 200), "Blue": (52, 112, 222), "Green": (82, 182, 72),
    "OliveGreen": (107, 142, 35), "Orange": (255, 150, 40), "Red": (226, 44, 44),
    "Yellow": (255, 222, 52), "Purple": (142, 72, 182),
}


def canvas_size(w, h):
    return (1024, 720) if w >= h else (720, 1024)


def rasterise_pair(svg_bytes, size, margin=44):
    """Renders the coloured drawing and its line art, cropped to the drawing and centred on a
    canvas of `size` (at SS times the resolution). Returns (colour RGBA, line RGBA)."""
    W, H = size
    probe = st.render(svg_bytes, width=800)
    bb = st.content_bbox(probe)
    if bb is None:
        raise ValueError("empty drawing")
    bw, bh = bb[2] - bb[0], bb[3] - bb[1]
    scale = min((W - 2 * margin) * SS / bw, (H - 2 * margin) * SS / bh)
    width = max(1, int(round(800 * scale)))
    col = st.render(svg_bytes, width=width)
    line = st.render(st.lineart_svg(svg_bytes), width=width)
    bb = st.content_bbox(col)
    out = []
    for img in (col, line):
        crop = img[bb[1]:bb[3], bb[0]:bb[2]]
        canvas = np.zeros((H * SS, W * SS, 4), np.uint8)
        ch, cw = crop.shape[:2]
        ox, oy = (W * SS - cw) // 2, (H * SS - ch) // 2
        x0, y0 = max(0, ox), max(0, oy)
        x1, y1 = min(W * SS, ox + cw), min(H * SS, oy + ch)
        canvas[y0:y1, x0:x1] = crop[y0 - oy:y1 - oy, x0 - ox:x1 - ox]
        out.append(canvas)
    return out[0], out[1]


def downsample(rgb, f=SS):
    h, w = rgb.shape[0] // f, rgb.shape[1] // f
    a = rgb[:h * f, :w * f].astype(np.float32).reshape(h, f, w, f, -1).mean(axis=(1, 3))
    return a.round().clip(0, 255).astype(np.uint8)


def _pool_any(a, f=SS):
    h, w = a.shape[0] // f, a.shape[1] // f
    return a[:h * f, :w * f].reshape(h, f, w, f).any(axis=(1, 3))


def colour_edges(col_rgba, threshold=34.0):
    """Hard edges of the coloured picture (supersampled): the silhouette against the page and
    the borders between flat colours that the artist did not outline. Smooth shading stays
    below the threshold."""
    a = col_rgba[..., 3].astype(np.float32) / 255.0
    rgb = st.on_white(col_rgba).astype(np.float32) / 255.0
    lin = np.where(rgb > 0.04045, ((rgb + 0.055) / 1.055) ** 2.4, rgb / 12.92)
    m = np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]],
                 np.float32)
    xyz = lin @ m.T / np.array([0.95047, 1.0, 1.08883], np.float32)
    f = np.where(xyz > 0.008856, np.cbrt(xyz), 7.787 * xyz + 16 / 116)
    lab = np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)
    d = np.zeros(a.shape, np.float32)
    for axis in (0, 1):
        diff = np.sqrt(((np.diff(lab, axis=axis)) ** 2).sum(-1))
        pad = [(0, 0), (0, 0)]
        pad[axis] = (0, 1)
        d = np.maximum(d, np.pad(diff, pad))
    # Two samples apart, so anti-aliased edges still count as one sharp step.
    lab2 = ndimage.uniform_filter(lab, size=(3, 3, 1))
    for axis in (0, 1):
        diff = np.sqrt(((np.diff(lab2, axis=axis)) ** 2).sum(-1))
        pad = [(0, 0), (0, 0)]
        pad[axis] = (0, 1)
        d = np.maximum(d, np.pad(diff, pad) * 1.5)
    edges = d > threshold
    sil = a > 0.5
    edges |= sil ^ ndimage.binary_erosion(sil, iterations=2)
    return edges


def line_mask(line_rgba, col_rgba=None):
    """1x boolean mask of line pixels: a pixel is line when any of its supersamples is dark,
    so thin strokes never break up into gaps. With the coloured picture, its hard edges count
    as lines too, which closes outlines that the artist left open."""
    g = st.on_white(line_rgba).astype(np.float32).mean(axis=2)
    dark = g < 150
    if col_rgba is not None:
        dark |= colour_edges(col_rgba)
    mask = _pool_any(dark)
    # Close gaps narrower than what generation keeps anyway.
    closed = ndimage.binary_closing(mask, structure=np.ones((3, 3), bool), iterations=2)
    return closed | mask


def clean_regions(mask, min_area=KEEP_MIN_AREA):
    """Fills every paintable region that is too small or too thin into the line. Returns the
    new mask. Repeats until stable (filling can only remove regions, never split them)."""
    mask = mask.copy()
    # The outermost pixel ring is line-free in every drawing (margins), nothing to do there.
    for _ in range(4):
        lab, n = ndimage.label(~mask)  # 4-connectivity
        if n == 0:
            break
        sizes = np.bincount(lab.ravel(), minlength=n + 1)
        dist = ndimage.distance_transform_edt(~mask)
        radius = ndimage.maximum(dist, lab, index=np.arange(n + 1))
        bad = (sizes < min_area) | (np.asarray(radius) < KEEP_MIN_RADIUS)
        bad[0] = False
        if not bad[1:].any():
            break
        mask |= bad[lab]
    return mask


def region_stats(mask):
    lab, n = ndimage.label(~mask)
    sizes = np.bincount(lab.ravel(), minlength=n + 1)[1:]
    return n, (int(sizes.min()) if n else 0)


def processing_image(mask):
    h, w = mask.shape
    img = np.full((h, w, 4), 255, np.uint8)
    img[mask, 0], img[mask, 1], img[mask, 2] = LINE_RGB
    return img


def smooth_lines(mask, up=4, sigma=1.5):
    """Anti-aliased line coverage (0..1) with the geometry of `mask`: upsample, blur, re-binarise,
    area-downsample. Keeps the shape of the processing image within half a pixel."""
    big = np.repeat(np.repeat(mask.astype(np.float32), up, axis=0), up, axis=1)
    big = ndimage.gaussian_filter(big, sigma) > 0.5
    h, w = mask.shape
    cov = big.reshape(h, up, w, up).mean(axis=(1, 3))
    # Line pixels of the processing image stay fully covered.
    return np.maximum(cov, mask.astype(np.float32))


def hd_image(cov):
    base = np.full(cov.shape + (3,), 255.0, np.float32)
    line = np.array(LINE_RGB, np.float32)
    rgb = base * (1 - cov[..., None]) + line * cov[..., None]
    h, w = cov.shape
    out = np.full((h, w, 4), 255, np.uint8)
    out[..., :3] = rgb.round().clip(0, 255).astype(np.uint8)
    return out


def complete_image(col_rgba_ss, cov):
    col = downsample(st.on_white(col_rgba_ss)).astype(np.float32)
    line = np.array(LINE_RGB, np.float32)
    rgb = col * (1 - cov[..., None]) + line * cov[..., None]
    h, w = cov.shape
    out = np.full((h, w, 4), 255, np.uint8)
    out[..., :3] = rgb.round().clip(0, 255).astype(np.uint8)
    return out


def _lab(rgb):
    c = np.asarray(rgb, np.float64) / 255.0
    c = np.where(c > 0.04045, ((c + 0.055) / 1.055) ** 2.4, c / 12.92)
    m = np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]])
    xyz = (m @ c) / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 0.008856, np.cbrt(xyz), 7.787 * xyz + 16 / 116)
    return np.array([116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])])


_PEN_LAB = {name: _lab(rgb) for name, rgb in PEN_COLOURS.items()}


def nearest_pen(rgb):
    """The sand pen whose colour is closest in CIELAB."""
    lab = _lab(rgb)
    best, bd = None, 1e18
    for name, plab in _PEN_LAB.items():
        d = (lab[0] - plab[0]) ** 2 + (lab[1] - plab[1]) ** 2 + (lab[2] - plab[2]) ** 2
        if d < bd:
            best, bd = name, d
    return best


def hint_image(mask, complete_rgba, cov):
    """Every region flat in the sand pen colour closest to its colour in the complete picture;
    the region around the drawing stays white."""
    lab, n = ndimage.label(~mask)
    h, w = mask.shape
    rgb = complete_rgba[..., :3]
    flat = np.full((h, w, 3), 255, np.float32)
    border_labels = set(np.unique(np.concatenate([lab[0], lab[-1], lab[:, 0], lab[:, -1]]))) - {0}
    for i, sl in enumerate(ndimage.find_objects(lab), start=1):
        if sl is None or i in border_labels:
            continue
        sel = lab[sl] == i
        med = np.median(rgb[sl][sel].reshape(-1, 3), axis=0)
        pen = PEN_COLOURS[nearest_pen(tuple(med))]
        flat[sl][sel] = pen
    line = np.array(LINE_RGB, np.float32)
    out_rgb = flat * (1 - cov[..., None]) + line * cov[..., None]
    out = np.full((h, w, 4), 255, np.uint8)
    out[..., :3] = out_rgb.round().clip(0, 255).astype(np.uint8)
    return out
