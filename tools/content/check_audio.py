#!/usr/bin/python3
"""Checks that every sound listed in audio/audio.json exists and plays at the shared loudness
(measured again with ffmpeg's EBU R128 meter), and that every screen names known music.
Usage: check_audio.py CONTENT_DIR. Exit status 1 on a problem."""
import json
import os
import sys

import loudness


def main():
    content = sys.argv[1]
    doc = json.load(open(os.path.join(content, "audio", "audio.json"), encoding="utf-8"))
    lo = doc["loudness"]
    tol = lo["toleranceLu"]
    bad = 0
    for name, s in doc["sounds"].items():
        path = os.path.join(content, "audio", s["file"])
        if not os.path.exists(path):
            print(f"MISSING {path}")
            bad += 1
            continue
        if s.get("loop"):
            value, target = loudness.integrated(path), lo["loopIntegratedLufs"]
        else:
            value, target = loudness.momentary_max(path), lo["sfxMomentaryMaxLufs"]
        ok = abs(value - target) <= tol
        bad += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {name:16s} {value:6.1f} LUFS (target {target})")
    for m in doc["music"]:
        path = os.path.join(content, "audio", m["file"])
        value = loudness.integrated(path) if os.path.exists(path) else float("nan")
        ok = abs(value - lo["musicIntegratedLufs"]) <= tol
        bad += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {m['name']:20s} {value:6.1f} LUFS (target {lo['musicIntegratedLufs']})")
    tracks = {m["name"] for m in doc["music"]}
    for s in doc["screens"]:
        if s["music"] not in ("player", "pause") or s.get("defaultTrack", next(iter(tracks))) not in tracks:
            print(f"FAIL screen {s['scene']}: unknown music {s}")
            bad += 1
    print(f"audio: {len(doc['sounds'])} sounds, {len(doc['music'])} tracks, {bad} failing")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
