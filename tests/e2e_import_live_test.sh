#!/usr/bin/env bash
# Importing and live mode as a person uses them, on a real X server (Xvfb), with the private sound
# server of sound/pulse_daemon.sh running in PULSE_DIR: `qelm --start 1 FILE` shows FILE's half
# second from 1 s on; with the slider focused, Ctrl+PageDown moves to the next half second and
# Ctrl+PageUp back to the very same picture; a click at the start of the overview strip takes the
# first half second. Ctrl+L, with sound written into the server's source,
# makes the whole-wave view flow; Space freezes it, and Ctrl+Q then asks before the frozen take is
# dropped. Run under xvfb-run.
#   e2e_import_live_test.sh QELM PULSE_DIR
set -u
qelm="$1"
pulse="$2"
export PULSE_SERVER="unix:$pulse/pulse.sock"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" # the overviews are kept here, not in the user's cache
trap 'kill ${pid:-} ${writer:-} 2>/dev/null; rm -rf "$work"' EXIT
failures=0 checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
shot() { sleep "${2:-0.7}"; import -window root "$work/$1.png"; }
digest() { convert "$work/$1.png" -crop "$2" +repage -format '%#' info:; }
same() { checks=$((checks + 1)); [ "$(digest "$1" "$3")" = "$(digest "$2" "$3")" ] || fail "$4"; }
differs() { checks=$((checks + 1)); [ "$(digest "$1" "$3")" != "$(digest "$2" "$3")" ] || fail "$4"; }

sox -R -n -r 48000 -c 2 -b 24 "$work/l.flac" synth 3 sine 300+9000 sine 440 gain -3
QT_QPA_PLATFORM=xcb "$qelm" --start 1 "$work/l.flac" > "$work/out" 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Qelm$' | head -1)
[ -n "$window" ] || { echo "FAIL: no window"; exit 1; }
xdotool windowmove "$window" 100 100
# Screen coordinates: the window's client area at (100, 100).
name=120x20+110+140    # the file-name label
whole=612x90+259+112   # inside the whole-wave plot frame
shot imported

xdotool windowfocus --sync "$window"
xdotool mousemove 246 222 click 1 # the slider's handle, at its left end: the slider has the focus
xdotool key ctrl+Next
shot next
differs imported next "$name" "Ctrl+PageDown did not change the label"
differs imported next "$whole" "Ctrl+PageDown did not change the whole wave"
xdotool key ctrl+Prior
shot back
same imported back "$name" "Ctrl+PageUp did not come back to the label"
same imported back "$whole" "Ctrl+PageUp did not come back to the same samples"

# The overview strip right of the views, under the menu bar (client area 804, about 26): a click
# near its start takes the half second centred there, which is the file's first: the picture
# Ctrl+Home gives.
xdotool mousemove 924 160 click 1
shot strip
differs back strip "$name" "a click in the overview did not move the half second"
xdotool key ctrl+End
shot end
xdotool key ctrl+Home
shot home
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
shot live1
shot live2 0.3
differs back live1 "$name" "Ctrl+L did not change the label"
differs live1 live2 "$whole" "the whole wave does not flow while live"
xdotool key space
shot frozen1
shot frozen2 0.5
same frozen1 frozen2 "$whole" "the whole wave still moves after Space"
differs live2 frozen2 "$name" "freezing did not name the take"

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
  # Without a window manager the box does not take the keys: its "Yes", clicked.
  sleep 0.3
  read -r qx qy qw < <(xwininfo -id "$question" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } END { print x, y, w }')
  shot question 0.1
  # "Yes" stands left of "No", at the right of the box, whatever the question's width.
  xdotool mousemove $((qx + qw - 136)) $((qy + 48)) click 1
fi
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
checks=$((checks + 1))
if kill -0 "$pid" 2>/dev/null; then fail "qelm did not quit (a second question?)"; shot after 0; else wait "$pid" || fail "qelm exited with status $?"; fi
[ "$failures" -eq 0 ] || { mkdir -p /tmp/qelm-e2e-failed && cp "$work"/*.png "$work/out" /tmp/qelm-e2e-failed/; echo "screenshots in /tmp/qelm-e2e-failed"; }
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
