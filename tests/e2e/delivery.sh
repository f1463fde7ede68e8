#!/bin/sh
# Albums from a content server, end to end, with the real program headless:
#   tests/e2e/delivery.sh BUILD_DIR [WORK_DIR]
# 1. The packer's output on a plain static server (python3 -m http.server on
#    127.0.0.1): the download question is answered yes, a server album opens,
#    a drawing is painted, the screen is left (saved), the painting deleted.
# 2. The server stopped: no question, the albums come from the cache and a
#    delivered drawing opens with its pictures.
# 3. Every bundle packed again as version 2: asked again, downloaded, and the
#    old versions pruned from the cache.
# With XVFB=1 the runs go to a 1280x800 window under xvfb-run instead (on a
# larger virtual screen, so that the window is not shrunk to fit it).
set -eu
build=$(cd "${1:?build folder}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${2:-$(mktemp -d /tmp/tivolanti-e2e-delivery.XXXXXX)}
mkdir -p "$work"
game="$build/tivolanti"
server_pid=
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

fail() { echo "delivery e2e: FAIL: $*" >&2; echo "  (files in $work)" >&2; exit 1; }
# "grey", "white" or "other": one pixel of a picture the game wrote (8-bit RGB or RGBA PNG).
pixel() {
    python3 - "$1" "$2" "$3" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
x, y = int(sys.argv[2]), int(sys.argv[3])
at, idat = 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
bpp = {2: 3, 6: 4}[ctype]
raw, stride, prev = zlib.decompress(idat), width * bpp, bytearray(width * bpp)
for row in range(y + 1):
    f, line = raw[row * (stride + 1)], bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        line[i] = (line[i] + pred) & 255
    prev = line
r, g, b = prev[x * bpp:x * bpp + 3]
print("white" if min(r, g, b) > 235 else "grey" if max(r, g, b) - min(r, g, b) < 30 and 80 < r < 220 else "other")
PY
}
count() { grep -c -- "$1" "$2" || true; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
url="http://127.0.0.1:$port/collection.json"

# Built-in content as it is, with a settings file that names the local server.
rm -rf "$work/content" "$work/data" "$work/cache" "$work/srv"
mkdir -p "$work/content" "$work/shots"
for f in "$root"/content/*; do ln -s "$f" "$work/content/"; done
rm "$work/content/settings.json"
python3 - "$root/content/settings.json" "$work/content/settings.json" "$url" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
settings["contentUrl"] = sys.argv[3]
json.dump(settings, open(sys.argv[2], "w"), indent=1)
PY

python3 "$root/tools/content/pack-bundles.py" --content "$root/content" --out "$work/srv" > "$work/pack1.log"

serve() {
    python3 -m http.server --bind 127.0.0.1 --directory "$work/srv" "$port" > "$work/http$1.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
        python3 -c "import urllib.request; urllib.request.urlopen('$url')" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the static server did not start"
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=; }

run() {  # run NAME FRAMES: the game on the script $work/NAME.txt
    if [ "${XVFB:-0}" = 1 ]; then
        xvfb-run -a -s "-screen 0 1400x900x24" "$game" --window 1280x800 --frame-time 0.016666 --frames "$2" \
            --data-dir "$work/data" --cache-dir "$work/cache" --content-dir "$work/content" \
            --input-script "$work/$1.txt" > "$work/$1.out" 2> "$work/$1.err" || fail "$1: the game failed"
    else
        "$game" --headless --frames "$2" --data-dir "$work/data" --cache-dir "$work/cache" \
            --content-dir "$work/content" --input-script "$work/$1.txt" > "$work/$1.out" 2> "$work/$1.err" ||
            fail "$1: the game failed"
    fi
}

# The strip opens centred on the third album; five swipes reach the end,
# where "Sport and Games" lies between "House and Garden" and "Music".
strip_to_sport() {
    for f in 0 30 60 90 120; do echo "at $(($1 + f)) drag 1200 420 100 420 8"; done
    echo "at $(($1 + 210)) tap 640 440"
}

# ---- 1: first run, server up ---------------------------------------------------
serve 1
{
    # A tap anywhere skips the intro; this spot is empty sand on the menu and
    # the dimmed backdrop of a question, so repeating it is harmless (a window
    # may show the intro later than a headless run does).
    for f in 30 60 90 120 150 180 210 240; do echo "at $f tap 640 680"; done
    # A headless run outpaces real time: give the server real time to answer
    # the collection and its manifests, then the bundles.
    for f in 100 200 280 370 400; do echo "at $f wait 300"; done
    echo "at 300 tap 495 504"                # the top question: yes (download) / agree (privacy)
    echo "at 360 tap 495 504"                # the other one
    echo "at 420 tap 178 355"                # Colour: the strip of albums
    echo "at 490 screenshot $work/shots/1-strip.png"
    strip_to_sport 500                       # opens Sport and Games at 710
    echo "at 820 screenshot $work/shots/1-sport.png"
    echo "at 830 tap 640 305"                # the football
    echo "at 950 tap 380 390"                # peel a patch
    echo "at 970 tap 1145 150"               # red sand
    echo "at 980 drag 300 330 450 420 20"
    echo "at 1020 screenshot $work/shots/1-painted.png"
    echo "at 1030 tap 65 60"                 # back: the painting is saved, the drawings again
    echo "at 1140 screenshot $work/shots/1-saved.png"
    echo "at 1150 tap 770 192"               # the painting's delete button
    echo "at 1180 tap 500 505"               # yes
    echo "at 1250 screenshot $work/shots/1-deleted.png"
} > "$work/run1.txt"
run run1 1255
stop_server

grep -q "asking whether to download new albums" "$work/run1.err" || fail "run 1: no download question"
# Documents past HTTP caches; bundles with a hash fetched as they are named (their hash decides).
grep -q "GET /collection.json?t=[0-9.]* " "$work/http1.log" || fail "run 1: the collection without its time query"
grep -q "GET /party.bundle.manifest?t=[0-9.]* " "$work/http1.log" || fail "run 1: a manifest without its time query"
for b in party garden sport music; do
    grep -q "GET /$b.bundle " "$work/http1.log" || fail "run 1: $b.bundle was not downloaded"
    [ "$(ls "$work/cache/bundles/$b.bundle" | wc -l)" -eq 1 ] || fail "run 1: $b.bundle is not cached once"
    hash=$(sed -n 's/^Hash: //p' "$work/srv/$b.bundle.manifest")
    [ -f "$work/cache/bundles/$b.bundle/$hash.bundle" ] || fail "run 1: $b.bundle cached under another hash"
done
grep -q "are missing or unreadable" "$work/run1.err" && fail "run 1: the delivered drawing opened without its pictures"
for shot in 1-strip 1-sport 1-painted 1-saved 1-deleted; do
    [ -s "$work/shots/$shot.png" ] || fail "run 1: no picture $shot"
done
# The saved painting's card has its grey delete button; once deleted, the card is plain.
[ "$(pixel "$work/shots/1-saved.png" 770 192)" = grey ] || fail "run 1: the painting was not saved (no delete button)"
[ "$(pixel "$work/shots/1-deleted.png" 770 192)" = grey ] && fail "run 1: the painting was not deleted"
[ -f "$work/data/project_0.png" ] && fail "run 1: the deleted painting's files are still there"

# ---- 2: the server stopped -----------------------------------------------------
{
    echo "at 120 tap 178 355"                # Colour (a returning user has no intro)
    echo "at 190 screenshot $work/shots/2-strip.png"
    strip_to_sport 200
    echo "at 510 screenshot $work/shots/2-sport.png"
    echo "at 530 tap 640 305"                # the football again
    echo "at 650 screenshot $work/shots/2-drawing.png"
} > "$work/run2.txt"
run run2 660
grep -q "asking whether to download" "$work/run2.err" && fail "run 2: asked to download without a server"
grep -q "come from the cache" "$work/run2.err" || fail "run 2: the cached albums were not used"
grep -q "are missing or unreadable" "$work/run2.err" && fail "run 2: the delivered drawing opened without its pictures"
grep -q "Drawing scene" "$work/run2.err" && fail "run 2: the drawing scene complained"

# ---- 3: version 2 of every bundle ------------------------------------------------
python3 "$root/tools/content/pack-bundles.py" --content "$root/content" --out "$work/srv" --version 2 > "$work/pack2.log"
serve 3
{
    for f in 60 100 140 200 300; do echo "at $f wait 300"; done
    echo "at 150 tap 500 505"                # yes, download
    echo "at 400 screenshot $work/shots/3-menu.png"
} > "$work/run3.txt"
run run3 420
stop_server
grep -q "asking whether to download new albums" "$work/run3.err" || fail "run 3: no question for the new versions"
for b in party garden sport music; do
    hash=$(sed -n 's/^Hash: //p' "$work/srv/$b.bundle.manifest")
    [ -f "$work/cache/bundles/$b.bundle/$hash.bundle" ] || fail "run 3: version 2 of $b.bundle is not cached"
    [ "$(ls "$work/cache/bundles/$b.bundle" | wc -l)" -eq 1 ] || fail "run 3: the old $b.bundle was not pruned"
done
grep -q "removed 1 older cached version" "$work/run3.err" || fail "run 3: no pruning reported"

echo "delivery e2e: ok ($work)"
