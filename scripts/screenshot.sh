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
xdotool windowmove "$window" 0 0
sleep 0.5
xdotool mousemove 836 58 click 1                                     # the overview: the first phrase
sleep 0.5
xdotool mousemove 146 123 mousedown 1 mousemove 300 123 mouseup 1   # drag the slider
sleep 0.8
size=$(xwininfo -id "$window" | awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print w "x" h }')
import -window root -crop "$size+0+0" +repage "$work/shot.png"
convert "$work/shot.png" -strip "$root/docs/screenshot.png"
echo "screenshot: docs/screenshot.png"
