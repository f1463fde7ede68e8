"""Loudness of sound files, measured with ffmpeg's EBU R128 meter (K-weighted, in LUFS).

Effects are compared by their maximum momentary loudness (400 ms window, the file padded with
silence so that short sounds are measured whole); loops and music by integrated loudness."""
import re
import subprocess


def _ebur128(path, pad):
    af = ("apad=pad_dur=0.5," if pad else "") + "ebur128"
    p = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af", af, "-f", "null", "-"],
                       capture_output=True, text=True, check=True)
    return p.stderr


def momentary_max(path):
    values = [float(v) for v in re.findall(r"\bM:\s*(-?[\d.]+)", _ebur128(path, True))]
    return max(values)


def integrated(path):
    return float(re.findall(r"\bI:\s+(-?[\d.]+) LUFS", _ebur128(path, False))[-1])
