"""Sound effects and background music, synthesised (fixed seeds, so every run writes the same
samples). Usage: audio.py CONTENT_DIR"""
import json
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

import loudness

RATE = 44100


def write_wav(path, x, channels=1):
    x = np.asarray(x, np.float64)
    peak = np.max(np.abs(x))
    if peak > 0:
        x = x / peak * 0.89
    pcm = (x * 32767).round().astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def t_axis(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def env(n, attack, release, curve=3.0):
    a = max(1, int(attack * RATE))
    e = np.ones(n)
    e[:a] = np.linspace(0, 1, a)
    r = min(n, max(1, int(release * RATE)))
    e[n - r:] *= np.linspace(1, 0, r) ** curve
    return e


def lowpass(x, cutoff):
    """One-pole low-pass, cutoff in Hz (scalar or per-sample array)."""
    cutoff = np.broadcast_to(np.asarray(cutoff, np.float64), x.shape)
    a = 1 - np.exp(-2 * np.pi * cutoff / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def bandnoise(n, lo, hi, rng, periodic=False):
    """Noise limited to lo..hi Hz, made in the frequency domain; periodic noise loops seamlessly."""
    spectrum = np.zeros(n // 2 + 1, complex)
    f = np.fft.rfftfreq(n, 1 / RATE)
    band = (f >= lo) & (f <= hi)
    spectrum[band] = np.exp(2j * np.pi * rng.random(band.sum())) / np.sqrt(np.maximum(f[band], 1) / lo)
    x = np.fft.irfft(spectrum, n)
    return x / (np.max(np.abs(x)) + 1e-12)


def tone(freq, seconds, kind="sine", attack=0.005, release=None, vibrato=0.0):
    t = t_axis(seconds)
    ph = 2 * np.pi * np.cumsum(np.broadcast_to(freq, t.shape)) / RATE
    if vibrato:
        ph += vibrato * np.sin(2 * np.pi * 5.5 * t)
    if kind == "sine":
        x = np.sin(ph)
    elif kind == "bell":
        x = np.sin(ph) + 0.45 * np.sin(2.0 * ph) * np.exp(-t * 6) + 0.25 * np.sin(3.01 * ph) * np.exp(-t * 9)
    elif kind == "tri":
        x = 2 / np.pi * np.arcsin(np.sin(ph))
    else:
        raise ValueError(kind)
    return x * env(len(t), attack, release if release is not None else seconds * 0.9)


def sfx(rng):
    out = {}
    # peel: a sticker coming off, a rising crackle of short noise bursts
    n = int(0.42 * RATE)
    x = bandnoise(n, 900, 9000, rng)
    t = np.arange(n) / RATE
    bursts = (rng.random(n) < 0.004).astype(float)
    crackle = np.convolve(bursts, np.exp(-np.arange(200) / 30), "same")
    x = x * (0.35 + crackle) * env(n, 0.01, 0.2, 2)
    x = lowpass(x, 1500 + 7000 * t / t[-1])
    # Softly limited: the crackle's peaks would otherwise keep it from the shared loudness.
    out["peel"] = np.tanh(3.0 * x / np.max(np.abs(x)))
    # sand pouring loop: periodic band noise with fine grains, four seconds, seamless
    n = 4 * RATE
    base = bandnoise(n, 400, 7000, rng, periodic=True)
    grains = bandnoise(n, 2500, 12000, rng, periodic=True)
    mod = 0.6 + 0.4 * np.sin(2 * np.pi * np.arange(n) / n * 6) ** 2
    out["sand_loop"] = 0.55 * base + 0.45 * grains * mod
    # pen pick: a wooden pop with a short rising blip
    t = t_axis(0.16)
    blip = np.sin(2 * np.pi * np.cumsum(600 + 900 * t / t[-1]) / RATE) * env(len(t), 0.002, 0.12, 2)
    pop = bandnoise(len(t), 200, 2500, rng) * np.exp(-t * 90)
    out["pen_pick"] = 0.7 * blip + 0.5 * pop
    # button: a soft round click
    t = t_axis(0.2)
    out["button"] = (np.sin(2 * np.pi * 880 * t) * np.exp(-t * 22) + 0.3 * np.sin(2 * np.pi * 1320 * t) * np.exp(-t * 40)) \
        * env(len(t), 0.002, 0.05, 1)
    # card flip: a quick flap of air
    n = int(0.22 * RATE)
    t = np.arange(n) / RATE
    x = bandnoise(n, 300, 5000, rng) * np.sin(np.pi * t / t[-1]) ** 2
    out["card_flip"] = lowpass(x, 3500 - 2500 * t / t[-1]) + 0.25 * np.sin(2 * np.pi * 140 * t) * np.exp(-t * 30)
    # match: two bright bell notes going up
    a = tone(1046.5, 0.55, "bell", release=0.5)
    b = tone(1318.5, 0.55, "bell", release=0.5)
    x = np.zeros(int(0.75 * RATE))
    x[:len(a)] += a
    x[int(0.12 * RATE):int(0.12 * RATE) + len(b)] += b
    out["match"] = x
    # success: a little fanfare arpeggio
    notes = [523.25, 659.25, 783.99, 1046.5]
    x = np.zeros(int(1.5 * RATE))
    for i, f in enumerate(notes):
        s = tone(f, 0.9 if i == 3 else 0.35, "bell", release=0.8 if i == 3 else 0.3)
        o = int(i * 0.13 * RATE)
        x[o:o + len(s)] += s
    chord = sum(tone(f, 0.9, "tri", attack=0.02, release=0.8) for f in (523.25, 659.25, 783.99)) * 0.25
    o = int(0.52 * RATE)
    x[o:o + len(chord)] += chord
    out["success"] = x
    # time out: a friendly falling "wah wah"
    x = np.zeros(int(1.3 * RATE))
    for i, (f0, f1) in enumerate(((392, 370), (349, 330), (311, 262))):
        d = 0.5 if i == 2 else 0.32
        t = t_axis(d)
        s = np.sign(np.sin(2 * np.pi * np.cumsum(f0 + (f1 - f0) * t / d) / RATE)) * env(len(t), 0.02, d * 0.6, 1.5)
        s = lowpass(s, 600 + 1400 * np.sin(np.pi * t / d))
        o = int(i * 0.36 * RATE)
        x[o:o + len(s)] += s
    out["time_out"] = x
    # win: the bigger fanfare of the memory game and the challenge
    notes = [523.25, 659.25, 783.99, 1046.5, 783.99, 1046.5, 1318.5]
    x = np.zeros(int(2.2 * RATE))
    for i, f in enumerate(notes):
        last = i == len(notes) - 1
        s = tone(f, 1.1 if last else 0.3, "bell", release=1.0 if last else 0.25)
        o = int(i * 0.14 * RATE)
        x[o:o + len(s)] += s
    chord = sum(tone(f, 1.3, "tri", attack=0.03, release=1.1) for f in (523.25, 659.25, 783.99, 1046.5)) * 0.2
    o = int(0.84 * RATE)
    x[o:o + len(chord)] += chord
    out["win"] = x
    # undo / redo: a short slide down / up
    for name, (f0, f1) in (("undo", (900, 450)), ("redo", (450, 900))):
        t = t_axis(0.18)
        f = f0 * (f1 / f0) ** (t / t[-1])
        out[name] = np.sin(2 * np.pi * np.cumsum(f) / RATE) * env(len(t), 0.004, 0.12, 2)
    # save: a camera-like click and a bright chime
    x = np.zeros(int(0.7 * RATE))
    t = t_axis(0.05)
    click = bandnoise(len(t), 1500, 9000, rng) * np.exp(-t * 120)
    x[:len(click)] += click * 0.8
    chime = tone(1567.98, 0.6, "bell", release=0.55)
    o = int(0.07 * RATE)
    x[o:o + len(chime)] += chime * 0.8
    out["save"] = x
    # share: an airy whoosh rising into a soft note
    n = int(0.7 * RATE)
    t = np.arange(n) / RATE
    whoosh = lowpass(bandnoise(n, 300, 8000, rng), 800 + 6000 * t / t[-1]) * np.sin(np.pi * t / t[-1]) ** 2
    note = tone(1174.66, 0.35, "bell", release=0.3)
    x = whoosh * 0.8
    o = int(0.3 * RATE)
    x[o:o + len(note)] += note * 0.6
    out["share"] = x
    # one pick sound per pen: the same wooden pop, pitched up the scale from pen to pen
    pens = ["None", "White", "Black", "Pink", "Brown", "Turquoise", "Blue", "Green", "OliveGreen",
            "Orange", "Red", "Yellow", "Purple"]
    steps = [0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28]
    for pen, st in zip(pens, steps):
        t = t_axis(0.18)
        base = 392.0 * 2 ** (st / 12)
        blip = np.sin(2 * np.pi * np.cumsum(base * (1 + 0.5 * t / t[-1])) / RATE) * env(len(t), 0.002, 0.14, 2)
        pop = bandnoise(len(t), 200, 2500, rng) * np.exp(-t * 90)
        out["pen_" + pen] = 0.75 * blip + 0.4 * pop
    return out


# What each sound is for (the action that plays it), listed in audio/audio.json.
ACTIONS = {
    "peel": "a region is peeled", "sand_loop": "sand is pouring (looped while the finger is down)",
    "pen_pick": "a pen is picked (generic)", "button": "any button", "card_flip": "a memory card turns",
    "match": "two memory cards match", "success": "a drawing is finished", "win": "the memory game or the challenge is won",
    "time_out": "the time is up", "undo": "undo", "redo": "redo", "save": "the painting is saved",
    "share": "the share sheet opens",
}
for _pen in ["None", "White", "Black", "Pink", "Brown", "Turquoise", "Blue", "Green", "OliveGreen", "Orange", "Red",
             "Yellow", "Purple"]:
    ACTIONS["pen_" + _pen] = f"the {_pen} pen is picked" if _pen != "None" else "the peeler is picked"

# Loudness everything is matched to (EBU R128, see loudness.py): effects by their maximum
# momentary loudness, the pour loop (it plays continuously, under other sounds) and the music by
# integrated loudness.
SFX_LUFS = -20.0
LOOP_LUFS = -26.0
MUSIC_LUFS = -23.0
TOLERANCE_LU = 1.0

# Music of each screen (SceneCategory names). "player": the child's choice of the music player
# (a track, random, or off); "pause": the player is paused because the screen has its own sound.
SCREEN_MUSIC = [
    ("MainMenu", "player", "track1_sunny_dunes"), ("AlbumSelection", "player", "track1_sunny_dunes"),
    ("DrawingSelection", "player", "track1_sunny_dunes"), ("DrawingScene", "player", "track2_sandcastle"),
    ("ProjectFinder", "player", "track1_sunny_dunes"), ("Play", "player", "track3_little_waves"),
    ("PlayMemory", "player", "track3_little_waves"), ("PlayDrawing", "player", "track2_sandcastle"),
    ("DrawingMakerIntro", "player", "track2_sandcastle"), ("DrawingMakerCapture", "pause", None),
    ("DrawingMaker", "player", "track2_sandcastle"), ("UserDrawingFinder", "player", "track1_sunny_dunes"),
    ("Intro", "pause", None), ("Challenge", "player", "track3_little_waves"),
]


def measured(name, path):
    return loudness.integrated(path) if name == "sand_loop" else loudness.momentary_max(path)


def write_matched(name, x, path):
    """Writes the sound at the shared loudness: measured once, scaled, written again (the
    meter is linear in gain). The peak must stay below -1 dBFS."""
    x = np.asarray(x, np.float64)
    x = x / max(np.max(np.abs(x)), 1e-9) * 0.25
    write_pcm(path, x)
    target = LOOP_LUFS if name == "sand_loop" else SFX_LUFS
    y = x * 10 ** ((target - measured(name, path)) / 20)
    peak = np.max(np.abs(y))
    print(f"  {name:14s} peak {20 * np.log10(peak):6.1f} dBFS")
    if peak > 0.89:
        raise ValueError(f"{name}: peak {20 * np.log10(peak):.1f} dBFS at the shared loudness")
    write_pcm(path, y)


def write_pcm(path, x, channels=1):
    pcm = (np.asarray(x, np.float64) * 32767).round().clip(-32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


# --- music -----------------------------------------------------------------------------------

def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def render_track(seed, bpm, bars, key, progression, lead, pad_kind, swing=0.0):
    """A gentle looped tune: pad chords, a walking bass and a pentatonic melody. Note tails past
    the end wrap round to the start, so the file loops without a seam."""
    rng = np.random.default_rng(seed)
    beat = 60.0 / bpm
    total = int(round(bars * 4 * beat * RATE))
    L = np.zeros(total)
    R = np.zeros(total)

    def add(sig, start, pan=0.0, gain=1.0):
        s = int(round(start * RATE)) % total
        idx = (np.arange(len(sig)) + s) % total
        np.add.at(L, idx, sig * gain * (1 - pan) / 2)
        np.add.at(R, idx, sig * gain * (1 + pan) / 2)

    scale = [0, 2, 4, 7, 9]  # major pentatonic
    degree = 2
    for bar in range(bars):
        root, quality = progression[bar % len(progression)]
        third = 3 if quality == "m" else 4
        chord = [key + root, key + root + third, key + root + 7]
        t0 = bar * 4 * beat
        # pad: a long chord per bar
        for n in chord:
            add(tone(midi(n), 4 * beat + 0.4, pad_kind, attack=0.35, release=1.2), t0, pan=rng.uniform(-.4, .4), gain=0.12)
        # bass: root on beat 1, fifth on beat 3
        for b, n in ((0, key + root - 12), (2, key + root - 5)):
            add(tone(midi(n), 1.6 * beat, "sine", attack=0.01, release=1.2 * beat), t0 + b * beat, gain=0.32)
        # melody: eighths and quarters on the pentatonic scale, drifting around the middle
        pos = 0.0
        while pos < 4 - 1e-9:
            dur = rng.choice([0.5, 0.5, 1.0, 1.0, 1.5]) if pos <= 2.5 else 4 - pos
            dur = min(dur, 4 - pos)
            if rng.random() < 0.82:
                degree = int(np.clip(degree + rng.choice([-2, -1, -1, 1, 1, 2, 0]), 0, 9))
                n = key + 12 + scale[degree % 5] + 12 * (degree // 5)
                st = t0 + (pos + (swing if (pos * 2) % 2 == 1 else 0)) * beat
                add(tone(midi(n), dur * beat + 0.5, lead, attack=0.006, release=dur * beat + 0.3), st,
                    pan=rng.uniform(-.25, .25), gain=0.3)
            pos += dur
    return np.stack([L, R], axis=1)


TRACKS = [
    # name, seed, bpm, bars, key (midi), progression, lead, pad
    ("track1_sunny_dunes", 11, 96, 32, 60, [(0, ""), (9, "m"), (5, ""), (7, "")], "bell", "tri"),
    ("track2_sandcastle", 23, 84, 28, 62, [(0, ""), (5, ""), (9, "m"), (7, "")], "tri", "sine"),
    ("track3_little_waves", 37, 108, 36, 57, [(0, ""), (7, ""), (9, "m"), (5, "")], "bell", "sine"),
]


def encode_ogg(wav, ogg, quality=3):
    # -R: repeatable "random" numbers, so the Ogg stream serial (and the file) is the same every run.
    subprocess.run(["sox", "-R", wav, "-C", str(quality), ogg], check=True)


def main():
    content = sys.argv[1]
    sfx_dir = os.path.join(content, "audio", "sfx")
    music_dir = os.path.join(content, "audio", "music")
    os.makedirs(sfx_dir, exist_ok=True)
    os.makedirs(music_dir, exist_ok=True)
    rng = np.random.default_rng(2024)
    sounds = sfx(rng)
    for name, x in sounds.items():
        write_matched(name, x, os.path.join(sfx_dir, name + ".wav"))
    with tempfile.TemporaryDirectory() as tmp:
        for name, seed, bpm, bars, key, prog, lead, pad in TRACKS:
            x = render_track(seed, bpm, bars, key, prog, lead, pad, swing=0.0)
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, x.ravel(), channels=2)
            gain = MUSIC_LUFS - loudness.integrated(wav)
            matched = os.path.join(tmp, name + "_matched.wav")
            subprocess.run(["sox", "-R", wav, matched, "gain", f"{gain:.2f}"], check=True)
            encode_ogg(matched, os.path.join(music_dir, name + ".ogg"))
            print(f"music {name}: {len(x) / RATE:.1f} s, gain {gain:+.1f} dB")
    doc = dict(version=1,
               loudness=dict(meter="EBU R128", sfxMomentaryMaxLufs=SFX_LUFS, loopIntegratedLufs=LOOP_LUFS,
                             musicIntegratedLufs=MUSIC_LUFS, toleranceLu=TOLERANCE_LU),
               sounds={name: dict(file="sfx/" + name + ".wav", action=ACTIONS[name], loop=name == "sand_loop")
                       for name in sounds},
               music=[dict(name=t[0], file="music/" + t[0] + ".ogg", titleKey=f"Audio.Track{i + 1}")
                      for i, t in enumerate(TRACKS)],
               screens=[dict(scene=s, music=m, **({"defaultTrack": t} if t else {})) for s, m, t in SCREEN_MUSIC])
    with open(os.path.join(content, "audio", "audio.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    print(f"audio: {len(sounds)} sounds, {len(TRACKS)} tracks, audio.json written")


if __name__ == "__main__":
    main()
