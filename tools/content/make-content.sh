#!/bin/sh
# Regenerates every built-in content file under content/ (drawings, albums, tiles, maker shapes,
# frames, interface and screen art, sounds, music, videos, texts, contact sheet) and checks the
# rules (regions per age group, loudness). Safe to run again: it rebuilds the generated folders
# from scratch and gives the same files every time.
#
#   tools/content/make-content.sh [CONTENT_DIR]
#
# Needs root (or the packages already installed) for apt-get.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
content=${1:-$root/content}
# Debian's interpreter: the packages below are installed for it, not for other pythons on PATH.
py=/usr/bin/python3

packages="python3 python3-pil python3-numpy python3-scipy librsvg2-bin sox libsox-fmt-base openclipart-svg fonts-sil-andika fonts-dejavu-core ffmpeg"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "installing:$missing"
    if [ "$(id -u)" -ne 0 ]; then
        echo "make-content: run as root, or install:$missing" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi

mkdir -p "$content"
# Generated folders only; content/settings.json and anything else stays.
for d in Textures server albums shapes ui frames audio video localization; do
    rm -rf "${content:?}/$d"
done
rm -f "$content/contact-sheet.png" "$content/SOURCES.md"

cd "$here"
export PYTHONDONTWRITEBYTECODE=1
$py make_drawings.py "$content"
$py shapes.py "$content"
$py ui.py "$content"
$py ui_screens.py "$content"
$py audio.py "$content"
$py video.py "$content"
$py make_strings.py "$content"
$py make_sources.py "$content"
$py contact_sheet.py "$content"
# The age-group rules are checked with the game's own labeller; it is built when no build
# folder has it yet.
label=""
for tool in "$root"/build*/regionlabel; do
    [ -x "$tool" ] && label="$tool" && break
done
if [ -z "$label" ]; then
    echo "building regionlabel in $root/build-content"
    cmake -S "$root" -B "$root/build-content" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-content" --target regionlabel -j "${CONTENT_BUILD_JOBS:-6}" >/dev/null
    label="$root/build-content/regionlabel"
fi
$py check_regions.py "$content" --quiet --regionlabel "$label"
$py check_audio.py "$content" > "${TMPDIR:-/tmp}/check_audio.$$" || { cat "${TMPDIR:-/tmp}/check_audio.$$"; exit 1; }
tail -n 1 "${TMPDIR:-/tmp}/check_audio.$$"; rm -f "${TMPDIR:-/tmp}/check_audio.$$"
du -sh "$content"
