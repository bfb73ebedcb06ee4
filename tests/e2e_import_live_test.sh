#!/usr/bin/env bash
# Importing and live mode as a person uses them, on a real X server (Xvfb), with the private sound
# server of sound/pulse_daemon.sh running in PULSE_DIR: `qelm --start 1 FILE` shows FILE's half
# second from 1 s on; with the slider focused, Ctrl+PageDown moves to the next half second and
# Ctrl+PageUp back to the very same picture; a click at the start of the overview strip takes the
# first half second. Ctrl+L, with sound written into the server's source,
# makes the whole-wave view flow; Space freezes it, and Ctrl+Q then asks before the frozen take is
# dropped. Run under xvfb-run.
# The widgets are found where they are through the accessibility bus.
#   e2e_import_live_test.sh QELM PULSE_DIR
set -u
if [ "${QELM_X11_SESSION:-}" != 1 ]; then
  exec env QELM_X11_SESSION=1 dbus-run-session -- "$0" "$@"
fi
qelm="$1"
pulse="$2"
here="$(cd "$(dirname "$0")" && pwd)"
export PULSE_SERVER="unix:$pulse/pulse.sock"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" # the overviews are kept here, not in the user's cache
trap 'kill ${pid:-} ${writer:-} ${accessibility_bus:-} 2>/dev/null; rm -rf "$work"' EXIT
. "$here/x11/places.sh"
start_accessibility "$work"
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs a check until it holds, for at most 5 s; the pauses only pace the polling.
await() { for _ in $(seq 50); do "$@" && return 0; sleep 0.1; done; return 1; }
shot() { import -window root "$work/$1.png"; }
digest() { convert "$work/$1.png" -crop "$2" +repage -format '%#' info:; }
# Each check takes its screenshot (the second name) again until what it wants is on the screen.
shot_same() { shot "$2" && [ "$(digest "$1" "$3")" = "$(digest "$2" "$3")" ]; }
shot_differs() { shot "$2" && [ "$(digest "$1" "$3")" != "$(digest "$2" "$3")" ]; }
same() { checks=$((checks + 1)); await shot_same "$1" "$2" "$3" || fail "$4"; }
differs() { checks=$((checks + 1)); await shot_differs "$1" "$2" "$3" || fail "$4"; }
mean() { convert "$work/$1.png" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
# The imported half second is on the screen: its loud tones ink most of the whole-wave view (the
# empty view is white but for its axes).
inked() { shot "$1" && awk -v m="$(mean "$1" "$2")" 'BEGIN { exit !(m < 0.9) }'; }

sox -R -n -r 48000 -c 2 -b 24 "$work/l.flac" synth 3 sine 300+9000 sine 440 gain -3
QT_QPA_PLATFORM=xcb "$qelm" --start 1 "$work/l.flac" > "$work/out" 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Qelm$' | head -1)
[ -n "$window" ] || { echo "FAIL: no window"; exit 1; }
read_places "$work" "file:" "The whole recording" "segment position" "Overview of the whole recording" ||
  { echo "FAIL: the widgets are not on the accessibility bus"; exit 1; }
name=$(inside "file:" 0)                     # the file-name label
whole=$(inside "The whole recording" 20)     # inside the whole-wave plot frame
await inked imported "$whole" || fail "the imported half second was not drawn"

xdotool windowfocus --sync "$window"
read -r sx sy _ sh < <(place_of "segment position")
xdotool mousemove $((sx + 6)) $((sy + sh / 2)) click 1 # the slider's handle, at its left end: the slider has the focus
xdotool key ctrl+Next
differs imported next "$name" "Ctrl+PageDown did not change the label"
differs imported next "$whole" "Ctrl+PageDown did not change the whole wave"
xdotool key ctrl+Prior
same imported back "$name" "Ctrl+PageUp did not come back to the label"
same imported back "$whole" "Ctrl+PageUp did not come back to the same samples"

# The overview strip under the menu bar: a click near its start takes the half second centred
# there, which is the file's first: the picture Ctrl+Home gives.
read -r ox oy _ _ < <(place_of "Overview of the whole recording")
xdotool mousemove $((ox + 10)) $((oy + 30)) click 1
differs back strip "$name" "a click in the overview did not move the half second"
xdotool key ctrl+End
differs strip end "$whole" "Ctrl+End did not move to the file's last half second"
xdotool key ctrl+Home
same strip home "$whole" "a click at the overview's start did not take the file's first half second"

# Live: sound written into the server's source, 10 ms at a time on the clock.
python3 - "$pulse/source.fifo" <<'PY' &
import math, struct, sys, time
with open(sys.argv[1], "wb", buffering=0) as fifo:
    start, n = time.monotonic(), 0
    while n < 30 * 44100:
        chunk = [int(12000 * math.sin(0.0002 * (n + i) * (n + i) / 44100)) for i in range(441)]
        fifo.write(struct.pack("<441h", *chunk))
        n += 441
        time.sleep(max(0.0, start + n / 44100 - time.monotonic()))
PY
writer=$!
xdotool key ctrl+l
differs back live1 "$name" "Ctrl+L did not change the label"
differs live1 live2 "$whole" "the whole wave does not flow while live"
xdotool key space
differs live2 frozen1 "$name" "freezing did not name the take"
# Frozen, the input is let go: once the server has no stream of qelm's, nothing more can come in,
# and the picture must still be the one of the freeze.
checks=$((checks + 1))
await eval '! pactl list short source-outputs | grep -q .' || fail "the input was still taken after Space"
shot frozen2
checks=$((checks + 1))
[ "$(digest frozen1 "$whole")" = "$(digest frozen2 "$whole")" ] || fail "the whole wave still moves after Space"

# Ctrl+Q asks before the frozen take is dropped, once; Yes ends qelm.
xdotool key ctrl+q
question=""
for _ in $(seq 30); do
  question=$(xdotool search --onlyvisible --name '^Qelm$' | grep -v "^$window\$" | head -1)
  [ -n "$question" ] && break
  sleep 0.1
done
checks=$((checks + 1))
if [ -z "$question" ]; then
  fail "Ctrl+Q did not ask about the frozen take"
else
  # Without a window manager nobody gives the box the keys: it is given them, then answered Yes.
  xdotool windowfocus --sync "$question" key alt+y
fi
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
checks=$((checks + 1))
if kill -0 "$pid" 2>/dev/null; then fail "qelm did not quit (a second question?)"; shot after; else wait "$pid" || fail "qelm exited with status $?"; fi
[ "$failures" -eq 0 ] || { mkdir -p /tmp/qelm-e2e-failed && cp "$work"/*.png "$work/out" /tmp/qelm-e2e-failed/; echo "screenshots in /tmp/qelm-e2e-failed"; }
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
