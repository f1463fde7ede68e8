#!/usr/bin/env bash
# A child's whole visit, played by the real program from its real start-up:
# skip the intro, agree to the privacy question, Colour, the fruit album, the
# apple; peel it, pour three colours, undo the last one, save, share (answer
# the parental gate), come back, go home, open the apple again and find the
# same painting; then start the program again and find it once more.
#
#   tests/e2e/visit.sh headless|window PATH/TO/tivolanti
#
# "window" runs the same visit in a real window under xvfb-run (skipped, exit
# 77, when xvfb-run is missing). The desktop opener is a recording stand-in
# first on PATH, so sharing opens nothing. Set TIVOLANTI_E2E_KEEP=1 to keep
# the screenshots and logs (they are kept anyway when a check fails).
set -euo pipefail

# ---------------------------------------------------------------------------
# Every screen position and moment of the visit. Positions are pixels from
# the top left of the 1280 x 800 screen, as in the screenshots; times are
# seconds since the start (turned into frames of FRAME_TIME below). Adjust
# here when a screen is laid out again.
FRAME_TIME=0.1                  # seconds a frame lasts (a window runs at ~60 real frames a second)
SEED=1                          # TIVOLANTI_RANDOM_SEED: the gate asks the same question in the same order
# Start-up, menu and selection screens.
SKIP_INTRO="1220 45"            # any tap skips the intro
PRIVACY_AGREE="490 503"
MENU_COLOUR="178 355"
ALBUM_FRUIT="640 440"           # the strip's middle: the fruit album while "My drawings" is empty
DRAWING_APPLE="255 305"         # first drawing of the fruit album (later its saved preview)
ALBUM_MINE="640 440"            # after a restart: "My drawings" comes first, in the middle
MINE_APPLE="640 305"            # its only painting, the apple
# The drawing screen (navigation bar at the top, pens wheel and settings wheel on the right).
# It opens at about 9.7 s and its wheels fan out at about 10.7 s; a wheel left alone for 4 s
# then turns and its buttons move, so the pens are picked and save is pressed before 14.7 s.
BAR_HOME="172 58"
UNDO="57 160"                   # appears with the first step, left edge under the bar
APPLE_BODY="480 450"            # the region peeled
PEN_RED="1143 172"
PEN_YELLOW="1228 297"
PEN_BLUE="1028 475"
SAVE="1016 718"                 # settings wheel
SHARE="986 623"                 # settings wheel
# Strokes across the peeled apple: x1 y1 x2 y2; each 0.3 s, short enough that no pen drains.
STROKE_RED="330 330 640 330"
STROKE_YELLOW="310 430 660 430"
STROKE_BLUE="320 540 640 540"
# The sharing hub and its gate.
HUB_BACK="66 62"
HUB_SHARE="1155 214"
GATE_RIGHT="483 412"            # "1010" of "Which of these numbers is the largest?" with SEED=1
# Rectangles for the checks: x y w h.
PAINTING="266 120 438 622"      # the drawing on the drawing screen
FILM_CORNER="270 125 20 20"     # its top left corner: film over a covered region
TOLERANCE=0                     # per channel, when comparing it: a resting screen draws the same pixels
# (the glitter rests three quiet seconds after the screen opens: compare only after that)
BAND_RED="330 315 310 30"       # along each stroke, inside the apple
BAND_YELLOW="310 415 350 30"
BAND_BLUE="320 525 320 30"
START_RED="330 315 40 30"       # where each stroke starts, so a stroke that pours late shows
START_YELLOW="310 415 40 30"
START_BLUE="345 525 40 30"
SAVED_TICK="455 400 60 60"      # the green tick of the saved card, over the drawing's middle
GATE_CARD="300 590 40 40"       # an empty corner of the gate's white card
# Colours of the sand as the screen shows it (grains vary, so ranges).
RED="r>150,g<100,b<100"
YELLOW="r>180,g>150,b<110"
BLUE="b>150,r<110,g<160"
GREEN="g>150,r<120,b<120"
WHITE="r>245,g>245,b>245"
FILM="r>160,r<176,g>176,g<192,b>196,b<212"
# The share picture of a portrait drawing (SharingTextureRenderer: 1024 x 720, turned).
SHARE_SIZE="720 1024"

# The visit: "TIME action ..." (drag: x1 y1 x2 y2 SECONDS; screenshot: a name). A tap
# presses on its frame and lets go on the next, a drag lets go on the frame after its
# end: start the next gesture a frame later still. A frame's actions play before its
# screenshot.
VISIT="
1.0   tap $SKIP_INTRO
3.4   tap $PRIVACY_AGREE
4.4   tap $MENU_COLOUR
6.7   tap $ALBUM_FRUIT
9.4   tap $DRAWING_APPLE
10.3  tap $APPLE_BODY
11.1  tap $PEN_RED
11.3  drag $STROKE_RED 0.3
11.8  tap $PEN_YELLOW
12.0  drag $STROKE_YELLOW 0.3
12.5  tap $PEN_BLUE
12.7  drag $STROKE_BLUE 0.3
13.2  screenshot poured
13.3  tap $UNDO
13.5  screenshot painted
13.6  tap $SAVE
13.9  screenshot saved-card
15.5  tap $SHARE
17.2  screenshot hub
17.3  tap $HUB_SHARE
18.0  screenshot gate
18.1  tap $GATE_RIGHT
19.0  screenshot shared
19.1  tap $HUB_BACK
23.1  screenshot before-home
23.3  tap $BAR_HOME
25.0  tap $MENU_COLOUR
27.2  screenshot albums-again
27.3  tap $ALBUM_FRUIT
29.9  tap $DRAWING_APPLE
34.5  screenshot reopened
34.6  quit
"
# A second start: no intro (seen this week), no privacy question (answered).
RESTART="
2.5   tap $MENU_COLOUR
4.7   screenshot albums-restart
4.8   tap $ALBUM_MINE
7.4   tap $MINE_APPLE
11.8  screenshot restarted
11.9  quit
"
# ---------------------------------------------------------------------------

# The game takes its language from the locale; the visit is played in English.
export LC_ALL=C.UTF-8
unset LANGUAGE LC_MESSAGES LANG
mode="${1:-}"
exe="${2:-}"
if [[ "$mode" != headless && "$mode" != window ]] || [[ ! -x "$exe" ]]; then
  echo "usage: $0 headless|window PATH/TO/tivolanti" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="$(cd "$here/../../content" && pwd)"
pixels=("python3" "$here/pixels.py")
if [[ "$mode" == window ]] && ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing (Debian package xvfb), so the visit cannot run in a window"
  exit 77
fi
for tool in python3 ffmpeg; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (scripts/packages.txt)"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tivolanti-visit-$mode.XXXXXX")"
data="$work/data" cache="$work/cache" pictures="$work/pictures" shots="$work/shots"
mkdir -p "$work/bin" "$shots"
# Stand-ins for the desktop's openers: they record their arguments and open nothing.
for opener in xdg-open xdg-email; do
  printf '#!/bin/sh\nprintf "%%s|%%s\\n" "$#" "$*" >> "%s/%s.txt"\n' "$work" "$opener" > "$work/bin/$opener"
  chmod +x "$work/bin/$opener"
done

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
shot() { echo "$shots/$1.png"; }

# "TIME action args" -> "at FRAME action args" for the input script.
to_script() {
  awk -v ft="$FRAME_TIME" -v shots="$shots" '
    NF == 0 { next }
    { frame = int($1 / ft + 0.5 + 1e-6); $1 = ""; sub(/^ /, "") }
    $1 == "drag"       { $6 = int($6 / ft + 0.5 + 1e-6); if ($6 < 1) $6 = 1 }
    $1 == "screenshot" { $2 = shots "/" $2 ".png" }
    { print "at " frame " " $0 }'
}

run() {  # run NAME SCRIPT_TEXT
  local name="$1" script="$work/$1.txt" frames
  to_script <<<"$2" >"$script"
  frames=$(( $(awk 'END { print $2 }' "$script") + 2 ))
  local args=(--frame-time "$FRAME_TIME" --frames "$frames" --input-script "$script"
              --data-dir "$data" --cache-dir "$cache" --content-dir "$content" --pictures-dir "$pictures"
              --screenshot "$shots/$name-last.png")
  local start rc=0
  start=$(date +%s%N)
  if [[ "$mode" == window ]]; then
    # Room around the 1280 x 800 window: a window is shrunk to leave space for its frame.
    # In a sanitizer build the X and D-Bus libraries SDL loads (and unloads) leave
    # allocations the leak checker reports; the headless run checks the game's own.
    env -u SDL_VIDEODRIVER PATH="$work/bin:$PATH" TIVOLANTI_RANDOM_SEED="$SEED" \
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      xvfb-run -a -s "-screen 0 1400x900x24" "$exe" --window 1280x800 "${args[@]}" >"$work/$name.log" 2>&1 || rc=$?
  else
    # No display either, so nothing could show on the desktop the test runs from.
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" TIVOLANTI_RANDOM_SEED="$SEED" \
      "$exe" --headless --window 1280x800 "${args[@]}" >"$work/$name.log" 2>&1 || rc=$?
  fi
  local ms=$(( ($(date +%s%N) - start) / 1000000 ))
  printf '%s run: %s frames in %d.%01d s\n' "$name" "$frames" $((ms / 1000)) $((ms % 1000 / 100))
  [[ $rc == 0 ]] || fail "the $name run ended with exit code $rc (log: $work/$name.log)"
  local where="headless"
  [[ "$mode" == window ]] && where="in a window"
  grep -q "frames of the scene 'Start' $where at 1280x800" "$work/$name.log" ||
    fail "the $name run did not run $where at 1280x800: $(grep -m1 'Tivolanti ran' "$work/$name.log" || echo 'no summary line')"
}

pixel_checks() {  # one check a line on stdin, see pixels.py; screenshots by name
  local out rc=0
  out=$(sed -E "s#^(same|atleast|atmost) ([a-z-]+) #\1 $shots/\2.png #; s#^(same [^ ]+) ([a-z-]+) #\1 $shots/\2.png #" |
        "${pixels[@]}" checks) || rc=$?
  [[ -z "$out" ]] || echo "$out"
  failures=$((failures + rc))
  [[ $rc == 0 || -n "$out" ]] || fail "the pixel checks did not run"
}

run visit "$VISIT"
shots_taken=1
for s in poured painted saved-card hub gate shared before-home reopened; do
  [[ -f "$(shot $s)" ]] || { fail "no screenshot $s.png: the run ended early or could not write it"; shots_taken=0; }
done

if [[ $shots_taken == 1 ]]; then
  pixel_checks <<EOF
# The drawing screen, then the three colours and the undo of the last one.
atleast poured $FILM_CORNER $FILM 0.9 the drawing screen did not open with the apple
atleast poured $BAND_RED $RED 0.5 red sand missing after pouring
atleast poured $BAND_YELLOW $YELLOW 0.5 yellow sand missing after pouring
atleast poured $BAND_BLUE $BLUE 0.5 blue sand missing after pouring
atleast poured $START_RED $RED 0.5 the red stroke did not pour from its start
atleast poured $START_YELLOW $YELLOW 0.5 the yellow stroke did not pour from its start
atleast poured $START_BLUE $BLUE 0.5 the blue stroke did not pour from its start
atleast painted $BAND_RED $RED 0.5 undo took the red sand too
atleast painted $BAND_YELLOW $YELLOW 0.5 undo took the yellow sand too
atmost painted $BAND_BLUE $BLUE 0.001 undo left the blue sand
# The saved card over the drawing, which it did not show before.
atleast saved-card $SAVED_TICK $GREEN 0.1 no saved card after the save button
atmost painted $SAVED_TICK $GREEN 0.01 green where the saved card goes before saving
# The gate's card over the hub.
atleast gate $GATE_CARD $WHITE 0.9 no parental gate after the hub's share button
atmost hub $GATE_CARD $WHITE 0.1 the hub is white where the gate's card goes
atmost shared $GATE_CARD $WHITE 0.1 a card (the gate, or "could not be made") still shows after the right answer
# The same painting after the hub (rested), after going home and opening the apple again.
atleast before-home $BAND_RED $RED 0.5 the red sand is gone after the sharing hub
atleast before-home $BAND_YELLOW $YELLOW 0.5 the yellow sand is gone after the sharing hub
atmost before-home $BAND_BLUE $BLUE 0.001 the undone blue sand is back after the sharing hub
same before-home reopened $PAINTING $TOLERANCE the reopened drawing does not show the painting left
EOF
fi

# The saved project: preview, mask and sand, of one project only.
for f in project_0.png project_0_col0.data project_0_tex0.data; do
  [[ -s "$data/$f" ]] || fail "the saved project has no $f in the data folder ($(ls "$data" | tr '\n' ' '))"
done
extra=$(ls "$data" | grep -E '^project_[0-9]+' | grep -v '^project_0[_.]' || true)
[[ -z "$extra" ]] || fail "opening the apple again made another project: $extra"
# The share picture, its copy in the pictures folder and the opener's one call.
jpg="$data/project_0_sharing.jpg" copy="$pictures/project_0_sharing.jpg"
if [[ -f "$jpg" ]]; then
  size=$("${pixels[@]}" jpeg "$jpg") || fail "the share picture is not a JFIF file: $size"
  [[ "$size" == "$SHARE_SIZE" ]] || fail "the share picture of the (portrait) apple is $size, wanted $SHARE_SIZE"
else
  fail "no share picture project_0_sharing.jpg in the data folder (was the gate answered right?)"
fi
if [[ -f "$copy" ]]; then
  cmp -s "$jpg" "$copy" || fail "the copy in the pictures folder differs from the share picture"
else
  fail "no copy of the share picture in the pictures folder ($(ls "$pictures" 2>/dev/null | tr '\n' ' '))"
fi
opened="$(cat "$work/xdg-open.txt" 2>/dev/null || true)"
[[ "$opened" == "1|$copy" ]] || fail "xdg-open should have been asked once to open the copy, was: '${opened//$'\n'/; }'"
[[ ! -e "$work/xdg-email.txt" ]] || fail "xdg-email was started: $(cat "$work/xdg-email.txt")"

# A new start finds the painting on disk.
if [[ $failures == 0 ]]; then
  run restart "$RESTART"
  if [[ -f "$(shot restarted)" ]]; then
    pixel_checks <<<"same before-home restarted $PAINTING $TOLERANCE after a restart the apple does not show the saved painting"
  else
    fail "no screenshot restarted.png"
  fi
fi

if [[ $failures != 0 ]]; then
  echo "$failures check(s) failed in the $mode visit; screenshots and logs in $work"
  exit 1
fi
echo "PASSED: the $mode visit"
if [[ "${TIVOLANTI_E2E_KEEP:-}" == 1 ]]; then echo "screenshots and logs in $work"; else rm -rf "$work"; fi
