#!/usr/bin/env bash
# Makes the README's screenshot, docs/screenshot.png: the window holding half a second of a longer
# recording (a spoken phrase, a chirp, two tones and clicks, made here with sox from samples/) taken
# from the overview strip, and the segment dragged along. Runs qelm on a private X server (Xvfb), with a cache folder of its own.
#   scripts/screenshot.sh QELM
set -euo pipefail
qelm="$(realpath "$1")"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${QELM_SCREENSHOT_X:-}" ]; then
  exec env QELM_SCREENSHOT_X=1 xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'kill ${pid:-} 2>/dev/null; rm -rf "$work"' EXIT
cd "$root"
sox samples/speech.wav samples/chirp.wav samples/two-tones.wav samples/click-train.wav samples/speech.wav \
  "$work/recording.flac" pad 0 1.5 repeat 3
XDG_CACHE_HOME="$work/cache" PULSE_SERVER=unix:/nonexistent QT_QPA_PLATFORM=xcb "$qelm" "$work/recording.flac" > /dev/null 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
# Each step waits for what it needs on the screen, for at most 5 s; the pauses only pace the polling.
await() { for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; echo "screenshot: timed out: $*" >&2; return 1; }
shot() { import -window root -crop "$size+0+0" +repage "$work/$1.png"; }
digest() { convert "$work/$1.png" -crop "$2" +repage -format '%#' info:; }
changed() { shot "$1" && [ "$(digest "$1" "$2")" != "$before" ]; }
# The screen has settled when a poll finds it as the poll before did.
last=""
settled() { shot "$1" && local now && now=$(digest "$1" "$size+0+0") && [ "$now" = "$last" ] || { last=${now:-}; return 1; }; }
xdotool windowmove "$window" 0 0
await eval '[ "$(xwininfo -id "$window" | awk "/Absolute upper-left X/ { x = \$NF } /Absolute upper-left Y/ { y = \$NF } END { print x, y }")" = "0 0" ]'
size=$(xwininfo -id "$window" | awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print w "x" h }')
name=120x20+10+40 # the file-name label
await settled shot
before=$(digest shot "$name")
xdotool mousemove 836 58 click 1                                     # the overview: the first phrase
await changed shot "$name"
await settled shot
before=$(digest shot 612x90+159+137)                                  # inside the segment view's plot
xdotool mousemove 146 123 mousedown 1 mousemove 300 123 mouseup 1   # drag the slider
await changed shot 612x90+159+137
await settled shot
convert "$work/shot.png" -strip "$root/docs/screenshot.png"
echo "screenshot: docs/screenshot.png"
