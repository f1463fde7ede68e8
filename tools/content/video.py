"""The intro and the promotional clip: frames drawn from the game's own art (menu artwork,
drawings, album covers, memory cards), a synthesised soundtrack, encoded with Debian's ffmpeg
as 640 x 360 VP8 + Vorbis WebM, plus the soundtrack alone (Ogg Vorbis) and a JSON file with the
subtitle entries. Runs after make_drawings.py, ui.py, ui_screens.py and audio.py.
Usage: video.py CONTENT_DIR"""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFilter
from scipy import ndimage

import audio
import catalog
import loudness

W, H = 640, 360
FPS = 24
DRAWINGS = os.path.join("Textures", "Drawings")


def load(content, rel, size=None):
    img = Image.open(os.path.join(content, rel)).convert("RGBA")
    if size:
        img = img.resize(size, Image.LANCZOS)
    return img


def ease(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


def bounce(t):
    """0 -> 1 with a small overshoot, for things popping in."""
    t = min(1.0, max(0.0, t))
    return 1 - math.cos(t * math.pi * 1.5) * math.exp(-4 * t) if t < 1 else 1.0


def fit(img, box):
    im = img.copy()
    im.thumbnail(box, Image.LANCZOS)
    return im


def paste_centre(frame, img, cx, cy, scale=1.0, alpha=1.0):
    if scale <= 0.01 or alpha <= 0.01:
        return
    im = img
    if abs(scale - 1) > 1e-3:
        im = img.resize((max(1, int(img.width * scale)), max(1, int(img.height * scale))), Image.BILINEAR)
    if alpha < 1:
        im = im.copy()
        im.putalpha(im.getchannel("A").point(lambda v: int(v * alpha)))
    frame.alpha_composite(im, (int(cx - im.width / 2), int(cy - im.height / 2)))


class Colouring:
    """A drawing being coloured region by region: each region fills with sand in its hint colour
    from a point, the way a child pours it."""

    def __init__(self, content, prefix, box):
        proc = Image.open(os.path.join(content, DRAWINGS, prefix + ".png")).convert("RGB")
        hd = Image.open(os.path.join(content, DRAWINGS, prefix + "_hd.png")).convert("RGB")
        hint = Image.open(os.path.join(content, DRAWINGS, prefix + "_bol.png")).convert("RGB")
        scale = min(box[0] / proc.width, box[1] / proc.height)
        self.size = (int(proc.width * scale), int(proc.height * scale))
        paint = np.asarray(proc)[..., 0] == 255
        lab, n = ndimage.label(paint)
        border = set(np.unique(np.concatenate([lab[0], lab[-1], lab[:, 0], lab[:, -1]]))) - {0}
        small = Image.fromarray(lab.astype(np.int32)).resize(self.size, Image.NEAREST)
        self.labels = np.asarray(small)
        self.hd = np.asarray(hd.resize(self.size, Image.LANCZOS)).astype(np.float32)
        self.hint = np.asarray(hint.resize(self.size, Image.LANCZOS)).astype(np.float32)
        ids = [i for i in range(1, n + 1) if i not in border and (self.labels == i).sum() > 30]
        # big regions first, like a child does
        ids.sort(key=lambda i: -(self.labels == i).sum())
        self.regions = ids
        rng = np.random.default_rng(len(ids))
        grain = rng.uniform(0.86, 1.08, self.size[::-1] + (1,)).astype(np.float32)
        self.sand = np.minimum(self.hint * grain, 255)
        yy, xx = np.mgrid[0:self.size[1], 0:self.size[0]]
        self.dist = {}
        for i in ids:
            m = self.labels == i
            ys, xs = np.nonzero(m)
            cy, cx = ys.mean(), xs.mean()
            d = np.hypot(yy - cy, xx - cx)
            d = np.where(m, d, np.inf)
            self.dist[i] = (d, d[m].max() + 1)

    def frame(self, progress):
        """progress 0..1 over all regions."""
        out = self.hd.copy()
        k = progress * len(self.regions)
        for j, i in enumerate(self.regions):
            local = min(1.0, max(0.0, k - j))
            if local <= 0:
                break
            d, dmax = self.dist[i]
            m = d <= dmax * ease(local)
            out[m] = self.sand[m]
        img = Image.fromarray(out.clip(0, 255).astype(np.uint8), "RGB").convert("RGBA")
        return img


def sheet(img, pad=10, radius=14):
    w, h = img.width + 2 * pad, img.height + 2 * pad
    out = Image.new("RGBA", (w + 16, h + 16), (0, 0, 0, 0))
    m = Image.new("L", out.size, 0)
    ImageDraw.Draw(m).rounded_rectangle((8, 8, 8 + w, 8 + h), radius=radius, fill=255)
    sh = Image.new("RGBA", out.size, (40, 30, 60, 255))
    sh.putalpha(m.filter(ImageFilter.GaussianBlur(5)).point(lambda v: v * 80 // 255))
    out.alpha_composite(sh, (0, 4))
    paper = Image.new("RGBA", out.size, (255, 255, 255, 255))
    paper.putalpha(m)
    out.alpha_composite(paper)
    out.alpha_composite(img, (8 + pad, 8 + pad))
    return out


def sparkles(frame, t, cx, cy, radius, sparkle, count=10, seed=1):
    rng = np.random.default_rng(seed)
    for k in range(count):
        a = rng.uniform(0, 2 * math.pi)
        r = radius * rng.uniform(.6, 1.1)
        ph = rng.uniform(0, 1)
        s = max(0.0, math.sin((t * 1.6 + ph) * math.pi * 2))
        paste_centre(frame, sparkle, cx + math.cos(a) * r, cy + math.sin(a) * r * .7, 0.3 + 0.5 * s, s)


# --- the clips -------------------------------------------------------------------------------

class Art:
    def __init__(self, content):
        self.content = content
        self.bg = load(content, "ui/backgrounds/menu_landscape.png", (W, H))
        self.page = load(content, "ui/pages/page_landscape.png", (W, H))
        self.menu = [load(content, f"ui/menu_art/{n}.png", (120, 120)) for n in ("draw", "create", "play", "challenge")]
        self.sparkle = load(content, "ui/glitter/sparkle.png", (40, 40))
        self.card_back = load(content, "ui/memory/card_back.png", (84, 84))
        self.board = load(content, "ui/memory/board_landscape.png", (W, H))
        covers = json.load(open(os.path.join(content, "ui", "ui.json"), encoding="utf-8"))["albumCovers"]
        self.covers = [load(content, "ui/" + c["file"], (200, 156)) for k, c in covers.items() if k != "my_drawings"]


def intro_frame(art, col, t):
    """12 s: the menu pops up (0-4), a drawing is coloured (4-8.5), it sparkles and the albums
    scroll by (8.5-12)."""
    if t < 4.0:
        f = art.bg.copy()
        for i, m in enumerate(art.menu):
            p = bounce((t - 0.4 - i * 0.35) / 0.8)
            x = W / 2 + (i - 1.5) * 140
            paste_centre(f, m, x, H / 2 - 10 + 6 * math.sin(t * 3 + i), p)
        a = 1 - ease((t - 3.5) / 0.5)
        if a < 1:
            g = art.page.copy()
            g.alpha_composite(_fade(f, a))
            f = g
        return f
    f = art.page.copy()
    if t < 8.5:
        p = ease((t - 4.3) / 3.9)
        pic = sheet(col.frame(p))
        paste_centre(f, pic, W / 2, H / 2)
        return f
    pic = sheet(col.frame(1.0))
    if t < 10.0:
        paste_centre(f, pic, W / 2, H / 2)
        sparkles(f, t, W / 2, H / 2, 150, art.sparkle, count=14)
        return f
    # the albums slide in under the finished picture
    k = ease((t - 10.0) / 1.2)
    g = art.bg.copy()
    off = (t - 10.0) * 60
    for i, c in enumerate(art.covers[:6]):
        paste_centre(g, c, 110 + i * 210 - off, H * .7)
    paste_centre(g, pic, W / 2, H * .36 - 0 * k, 1 - .45 * k)
    sparkles(g, t, W / 2, H * .36, 90, art.sparkle, count=8, seed=2)
    return g


def _fade(img, a):
    im = img.copy()
    im.putalpha(im.getchannel("A").point(lambda v: int(v * a)))
    return im


def promo_frame(art, cols, content, t):
    """15 s: three drawings coloured one after the other (0-9), memory cards turning (9-12),
    the albums and the menu (12-15)."""
    if t < 9.0:
        i = int(t // 3)
        local = t - i * 3
        f = art.page.copy()
        p = ease((local - 0.2) / 2.2)
        pic = sheet(cols[i].frame(p))
        paste_centre(f, pic, W / 2 + (i - 1) * 0, H / 2, 1.0)
        if local > 2.4:
            sparkles(f, t, W / 2, H / 2, 140, art.sparkle, count=10, seed=i)
        return f
    if t < 12.0:
        f = art.board.copy()
        faces = [fit(load(content, os.path.join(catalog.TILES_PATH, p + "_col.png")), (70, 70))
                 for p in ("tile_monkey", "tile_heart", "tile_ball", "tile_monkey", "tile_heart", "tile_ball")]
        for k in range(6):
            x = W / 2 + (k % 3 - 1) * 120
            y = H / 2 + (k // 3 - .5) * 120
            turn = (t - 9.2 - k * 0.25) / 0.35
            sx = abs(math.cos(min(1.0, max(0.0, turn)) * math.pi))
            showing_face = turn > 0.5
            c = Image.new("RGBA", (84, 84), (0, 0, 0, 0))
            if showing_face:
                face = Image.new("RGBA", (84, 84), (255, 255, 255, 0))
                m = art.card_back.getchannel("A")
                white = Image.new("RGBA", (84, 84), (252, 252, 250, 255))
                white.putalpha(m)
                face.alpha_composite(white)
                face.alpha_composite(faces[k], ((84 - faces[k].width) // 2, (84 - faces[k].height) // 2))
                c = face
            else:
                c = art.card_back
            w = max(1, int(84 * max(sx, 0.04)))
            paste_centre(f, c.resize((w, 84), Image.BILINEAR), x, y)
        return f
    f = art.bg.copy()
    off = (t - 12.0) * 80
    for i, c in enumerate(art.covers):
        paste_centre(f, c, 120 + i * 210 - off, H * .32)
    for i, m in enumerate(art.menu):
        p = bounce((t - 12.6 - i * 0.2) / 0.7)
        paste_centre(f, m, W / 2 + (i - 1.5) * 140, H * .74, p * .9)
    return f


# --- sound -----------------------------------------------------------------------------------

def soundtrack(seconds, seed, events):
    """A short tune (the music's style) with the game's sounds at the given times."""
    bars = int(math.ceil(seconds / (4 * 60 / 100)))
    music = audio.render_track(seed, 100, bars, 60, [(0, ""), (5, ""), (9, "m"), (7, "")], "bell", "tri")
    n = int(seconds * audio.RATE)
    music = music[:n]
    fade = int(1.0 * audio.RATE)
    music[-fade:] *= np.linspace(1, 0, fade)[:, None]
    music /= np.max(np.abs(music)) + 1e-9
    mix = music * 0.5
    rng = np.random.default_rng(seed)
    sounds = audio.sfx(rng)
    for name, at, gain in events:
        s = np.asarray(sounds[name], np.float64)
        s = s / (np.max(np.abs(s)) + 1e-9) * gain
        o = int(at * audio.RATE)
        e = min(n, o + len(s))
        mix[o:e] += s[:e - o, None]
    return mix


def render(content, out_dir, name, seconds, frame_fn, sound, subtitles, tmp):
    wav = os.path.join(tmp, name + ".wav")
    audio.write_wav(wav, sound.ravel(), channels=2)
    matched = os.path.join(tmp, name + "_m.wav")
    gain = audio.MUSIC_LUFS - loudness.integrated(wav)
    subprocess.run(["sox", "-R", wav, matched, "gain", f"{gain:.2f}"], check=True)
    track = os.path.join(out_dir, name + "_soundtrack.ogg")
    audio.encode_ogg(matched, track)
    video = os.path.join(out_dir, name + ".webm")
    cmd = ["ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{W}x{H}",
           "-r", str(FPS), "-i", "-", "-i", matched, "-map", "0:v", "-map", "1:a",
           "-c:v", "libvpx", "-b:v", "500k", "-crf", "10", "-deadline", "good", "-cpu-used", "2",
           "-threads", "1", "-auto-alt-ref", "0", "-g", str(FPS * 2),
           "-c:a", "libvorbis", "-q:a", "3", "-ac", "2", "-ar", "44100",
           "-shortest", "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
           "-flags:a", "+bitexact", video]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE)
    for k in range(int(seconds * FPS)):
        frame = frame_fn(k / FPS).convert("RGB")
        p.stdin.write(frame.tobytes())
    p.stdin.close()
    if p.wait() != 0:
        raise RuntimeError(f"ffmpeg failed on {name}")
    doc = dict(version=1, video=name + ".webm", soundtrack=name + "_soundtrack.ogg", width=W, height=H, fps=FPS,
               duration=seconds, videoCodec="vp8", audioCodec="vorbis", container="webm",
               subtitles=[dict(textKey=k, timestamp=ts, duration=d) for k, ts, d in subtitles])
    with open(os.path.join(out_dir, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    size = os.path.getsize(video)
    print(f"video {name}: {seconds:.0f} s, {size / 1024:.0f} KiB")
    return size


INTRO_SUBTITLES = [("Intro.Subtitle1", 0.5, 3.3), ("Intro.Subtitle2", 4.3, 4.0), ("Intro.Subtitle3", 8.6, 3.2)]
PROMO_SUBTITLES = [("Promo.Subtitle1", 0.3, 2.6), ("Promo.Subtitle2", 3.3, 5.5), ("Promo.Subtitle3", 9.2, 2.6),
                   ("Promo.Subtitle4", 12.2, 2.6)]
MAX_BYTES = 1536 * 1024


def main():
    content = sys.argv[1]
    out_dir = os.path.join(content, "video")
    os.makedirs(out_dir, exist_ok=True)
    art = Art(content)
    box = (440, 290)
    with tempfile.TemporaryDirectory() as tmp:
        col = Colouring(content, "pets_cat", box)
        events = [("button", 0.4, .5), ("button", 0.75, .5), ("button", 1.1, .5), ("button", 1.45, .5),
                  ("peel", 4.3, .5)] + [("pen_Orange", 4.6, .5)] + \
                 [("sand_loop", 4.9, .18)] + [("success", 8.6, .6)]
        sizes = [render(content, out_dir, "intro", 12.0, lambda t: intro_frame(art, col, t),
                        soundtrack(12.0, 5, events), INTRO_SUBTITLES, tmp)]
        cols = [Colouring(content, p, box) for p in ("toys_teddy", "rides_train", "fruit_strawberry")]
        events = [("peel", 0.2 + 3 * i, .5) for i in range(3)] + [("sand_loop", 0.5 + 3 * i, .15) for i in range(3)] + \
                 [("card_flip", 9.2 + 0.25 * k, .5) for k in range(6)] + [("match", 10.9, .5), ("win", 12.3, .6)]
        sizes.append(render(content, out_dir, "promo", 15.0, lambda t: promo_frame(art, cols, content, t),
                            soundtrack(15.0, 9, events), PROMO_SUBTITLES, tmp))
    too_big = [s for s in sizes if s > MAX_BYTES]
    if too_big:
        print(f"video: a clip is larger than {MAX_BYTES} bytes", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
