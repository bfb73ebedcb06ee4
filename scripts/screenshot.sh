#!/usr/bin/env bash
# Makes the README's screenshot, docs/screenshot.png: the window with a spoken phrase, the segment
# dragged along, and the right-click menu open over the power map. Runs qelm on a private X server (Xvfb).
#   scripts/screenshot.sh QELM
set -euo pipefail
qelm="$(realpath "$1")"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${QELM_SCREENSHOT_X:-}" ]; then
  exec env QELM_SCREENSHOT_X=1 xvfb-run -a -s "-screen 0 1000x800x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'kill ${pid:-} 2>/dev/null; rm -rf "$work"' EXIT
cd "$root"
PULSE_SERVER=unix:/nonexistent QT_QPA_PLATFORM=xcb "$qelm" samples/speech.wav > /dev/null 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
xdotool windowmove "$window" 0 0
sleep 0.5
xdotool mousemove 146 123 mousedown 1 mousemove 420 123 mouseup 1   # drag the slider
sleep 0.5
xdotool mousemove 180 330 click 3                                    # the menu
sleep 0.8
import -window root -crop 800x600+0+0 +repage "$work/shot.png"
convert "$work/shot.png" -strip "$root/docs/screenshot.png"
echo "screenshot: docs/screenshot.png"
