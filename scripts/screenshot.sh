#!/usr/bin/env bash
# Makes the README's screenshot, docs/screenshot.png: the window holding half a second of a longer
# recording (a spoken phrase, a chirp, two tones and clicks, made here with sox from samples/) taken
# from the overview strip, and the segment dragged along. Runs qelm on a private X server (Xvfb)
# under openbox at 1366x768, with a cache folder of its own; the widgets are found through the
# accessibility bus.
#   scripts/screenshot.sh QELM
set -euo pipefail
qelm="$(realpath "$1")"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${QELM_SCREENSHOT_X:-}" ]; then
  exec env QELM_SCREENSHOT_X=1 xvfb-run -a -s "-screen 0 1366x768x24" dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
trap 'kill ${pid:-} ${wm:-} ${accessibility_bus:-} 2>/dev/null; rm -rf "$work"' EXIT
cd "$root"
. "$root/tests/x11/places.sh"
start_accessibility "$work"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break; sleep 0.1; done
sox samples/speech.wav samples/chirp.wav samples/two-tones.wav samples/click-train.wav samples/speech.wav \
  "$work/recording.flac" pad 0 1.5 repeat 3
XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" PULSE_SERVER=unix:/nonexistent QT_QPA_PLATFORM=xcb "$qelm" "$work/recording.flac" > /dev/null 2>&1 &
pid=$!
xdotool search --sync --onlyvisible --pid "$pid" > /dev/null
# Each step waits for what it needs on the screen, for at most 5 s; the pauses only pace the polling.
await() { for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; echo "screenshot: timed out: $*" >&2; return 1; }
shot() { import -window root "$work/$1.png"; }
digest() { convert "$work/$1.png" -crop "$2" +repage -format '%#' info:; }
changed() { shot "$1" && [ "$(digest "$1" "$2")" != "$before" ]; }
# The screen has settled when a poll finds it as the poll before did.
last=""
settled() { shot "$1" && local now && now=$(digest "$1" 1366x768+0+0) && [ "$now" = "$last" ] || { last=${now:-}; return 1; }; }
read_places "$work" "file:" "The segment" "segment position" "Overview of the whole recording"
name=$(inside "file:" 0)
segment=$(inside "The segment" 20)
await settled shot
before=$(digest shot "$name")
read -r ox oy ow _ < <(place_of "Overview of the whole recording")
xdotool mousemove $((ox + ow * 3 / 40)) $((oy + 40)) click 1         # the overview: the first phrase
await changed shot "$name"
await settled shot
before=$(digest shot "$segment")
read -r sx sy sw sh < <(place_of "segment position")
xdotool mousemove $((sx + 6)) $((sy + sh / 2)) mousedown 1 mousemove $((sx + sw / 4)) $((sy + sh / 2)) mouseup 1 # drag the slider
await changed shot "$segment"
await settled shot
convert "$work/shot.png" -strip "$root/docs/screenshot.png"
echo "screenshot: docs/screenshot.png"
