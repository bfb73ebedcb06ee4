#!/usr/bin/env bash
# As a person uses it, on a real X server (Xvfb): start qelm, click "select WAVE", type a sample's
# path into the file dialog and accept, drag the slider with the mouse and let go, press "forw",
# copy the window's picture with Ctrl+C (read back with xclip),
# and check from screenshots that the recording, the segment and both maps are shown and that the
# position label follows; with the private sound server of sound/pulse_daemon.sh running in
# PULSE_DIR, Space plays the segment (found in what the server played) and Shift+Space shows the
# play cursor. Run under xvfb-run.
# The widgets are found where they are through the accessibility bus.
#   e2e_x11_test.sh QELM SAMPLE PULSE_DIR
set -u
if [ "${QELM_X11_SESSION:-}" != 1 ]; then
  exec env QELM_X11_SESSION=1 dbus-run-session -- "$0" "$@"
fi
qelm="$1"
sample="$2"
pulse="$3"
here="$(cd "$(dirname "$0")" && pwd)"
export PULSE_SERVER="unix:$pulse/pulse.sock"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" # the dialogs remember their folder here, not in the user's settings
export XDG_CACHE_HOME="$work/cache" # the overviews are kept here, not in the user's cache
trap 'kill "$pid" ${reader:-} ${accessibility_bus:-} 2>/dev/null; rm -rf "$work"' EXIT
. "$here/x11/places.sh"
start_accessibility "$work"
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs a check until it holds, for at most 5 s; the pauses only pace the polling.
await() { for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; return 1; }
# Mean brightness (0..1) and a content digest of a region WxH+X+Y of a screenshot.
mean() { convert "$work/$1.png" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
digest() { convert "$work/$1.png" -crop "$2" +repage -format '%#' info:; }
# Each check takes its screenshot (the second name) again until what it wants is on the screen.
shot() { import -window root "$work/$1.png"; }
shot_differs() { shot "$2" && [ "$(digest "$1" "$3")" != "$(digest "$2" "$3")" ]; }
shot_above() { shot "$1" && awk -v m="$(mean "$1" "$2")" -v t="$3" 'BEGIN { exit !(m > t) }'; }
shot_below() { shot "$1" && awk -v m="$(mean "$1" "$2")" -v t="$3" 'BEGIN { exit !(m < t) }'; }
differs() { checks=$((checks + 1)); await shot_differs "$1" "$2" "$3" || fail "$4"; }
above() { checks=$((checks + 1)); await shot_above "$1" "$2" "$3" || fail "$4 (mean $(mean "$1" "$2"))"; }
below() { checks=$((checks + 1)); await shot_below "$1" "$2" "$3" || fail "$4 (mean $(mean "$1" "$2"))"; }
focused() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }

QT_QPA_PLATFORM=xcb "$qelm" > "$work/out" 2>&1 &
pid=$!
xdotool search --sync --onlyvisible --name '^Qelm$' > "$work/window" || { echo "FAIL: no window"; exit 1; }
read_places "$work" "select WAVE" "forw" "segment position" "The whole recording" "The segment" \
  "Power of the segment over time and frequency" "Phase of the segment over time and frequency" "position:" "samples:" ||
  { echo "FAIL: the widgets are not on the accessibility bus"; exit 1; }
whole=$(inside "The whole recording" 20)    # inside the whole-wave plot frame
segment=$(inside "The segment" 20)          # inside the segment plot frame
power=$(inside "Power of the segment over time and frequency" 20)
phase=$(inside "Phase of the segment over time and frequency" 20)
position=$(inside "position:" 0)            # the position label

above start "$whole" 0.5 "the window was not painted: the empty whole-wave view is not white"
below start "$power" 0.02 "the empty power map is not black"

xdotool mousemove $(centre "select WAVE") click 1
dialog=$(xdotool search --sync --onlyvisible --name '^select WAVE$' | head -1)
[ -n "$dialog" ] || fail "no file dialog"
await focused "$dialog"
xdotool type --delay 20 "$sample"
xdotool key Return
differs start loaded "$whole" "the whole waveform was not drawn"
differs start loaded "$segment" "the segment was not drawn"
above loaded "$power" 0.05 "the power map was not drawn"
above loaded "$phase" 0.2 "the phase map was not drawn"

# Space plays the segment: samples 0..1023 of the sample, as the server played them.
python3 - "$sample" "$work/segment.raw" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"data")
open(sys.argv[2], "wb").write(data[at + 8:at + 8 + 2048])
PY
cat "$pulse/sink.fifo" > "$work/played.raw" &
reader=$!
# Without a window manager nobody gives the focus back after the dialog: take it.
xdotool windowfocus --sync "$(head -1 "$work/window")"
xdotool key space
checks=$((checks + 1))
await eval 'python3 "$here/sound/find_played.py" "$work/played.raw" "$work/segment.raw" > /dev/null' || fail "Space did not play the segment"
# Shift+Space plays the whole recording, with a red cursor over the whole-wave view.
xdotool key shift+space
red_cursor() {
  shot playing && awk -v m="$(convert "$work/playing.png" -crop "$whole" +repage -fuzz 10% -fill black +opaque "rgb(220,30,30)" \
    -fill white -opaque "rgb(220,30,30)" -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0) }'
}
checks=$((checks + 1))
await red_cursor || fail "no play cursor over the whole wave"
await eval '! pactl list short sink-inputs | grep -q .' || fail "the whole recording did not end"
kill "$reader"

# Drag the slider's handle (at its left end after a load) a third of the way, and let go.
read -r sx sy sw _ < <(place_of "segment position")
handle_y=$((sy + $(place_of "segment position" | awk '{ print int($4 / 2) }')))
xdotool mousemove $((sx + 6)) "$handle_y" mousedown 1
xdotool mousemove $((sx + sw / 6)) "$handle_y" sleep 0.2 mousemove $((sx + sw / 3)) "$handle_y" sleep 0.2 mouseup 1
differs loaded dragged "$position" "the position label did not follow the drag"
differs loaded dragged "$segment" "the segment view did not follow the drag"
differs loaded dragged "$power" "the maps were not redrawn after letting go"

xdotool mousemove $(centre forw) click 1
differs dragged forward "$position" "the position label did not follow forw"

# Ctrl+C with the mouse over no view: the window's picture on the clipboard, as a PNG.
xdotool mousemove $(centre "samples:") key ctrl+c        # over a label
window_on_clipboard() {
  xclip -selection clipboard -t image/png -o > "$work/clip.png" 2>/dev/null || return 1
  read -r kind clip_width clip_height < <(identify -format '%m %w %h\n' "$work/clip.png" 2>/dev/null)
  [ "${kind:-}" = PNG ] && [ "${clip_width:-0}" -gt 800 ] && [ "${clip_height:-0}" -gt 600 ]
}
checks=$((checks + 1))
await window_on_clipboard ||
  fail "Ctrl+C did not copy the window's picture (the window as the screen shows it, larger than built)"

xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
checks=$((checks + 1))
if kill -0 "$pid" 2>/dev/null; then fail "Ctrl+Q did not quit"; else wait "$pid" || fail "qelm exited with status $?"; fi
[ "$failures" -eq 0 ] || { mkdir -p /tmp/qelm-e2e-failed && cp "$work"/*.png "$work/out" /tmp/qelm-e2e-failed/; echo "screenshots in /tmp/qelm-e2e-failed"; }
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
