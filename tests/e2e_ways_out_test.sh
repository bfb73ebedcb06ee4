#!/usr/bin/env bash
# Every way out, in every state: idle, playing, recording and live, qelm is ended by SIGTERM, by
# SIGINT, by its window destroyed from outside (xdotool windowclose) and by its display going away.
# Signals and the destroyed window end it with status 0 and nothing on standard error; the lost
# display with status 1 and exactly the one line that says so. Each case has its own X server
# (Xvfb), stopped by its process id; the sound is the private server's of sound/pulse_daemon.sh,
# whose source is fed and whose sink is read away throughout.
#   e2e_ways_out_test.sh QELM SAMPLE PULSE_DIR
set -u
qelm="$1"
sample="$2"
pulse="$3"
export PULSE_SERVER="unix:$pulse/pulse.sock"
work=$(mktemp -d)
trap 'kill ${pid:-} ${server:-} ${reader:-} ${feeder:-} 2>/dev/null; rm -rf "$work"' EXIT
cat "$pulse/sink.fifo" > /dev/null &
reader=$!
python3 - "$pulse/source.fifo" <<'PY' &
import sys, time
piece = b"\x10\x00" * 441
with open(sys.argv[1], "wb", buffering=0) as fifo:
    start, n = time.monotonic(), 0
    while True:
        fifo.write(piece)
        n += 1
        time.sleep(max(0.0, start + n * 0.01 - time.monotonic()))
PY
feeder=$!
failures=0 checks=0

streams() { # the kind of stream qelm has on the server now: sink-inputs or source-outputs
  pactl list short "$1" 2>/dev/null | grep -c .
}

for state in idle play record live; do
  for way in term int windowclose display; do
    checks=$((checks + 1))
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
    server=$!
    read -r number < "$work/display"
    rm -f "$work/display"
    DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$qelm" "$sample" > /dev/null 2> "$work/err" &
    pid=$!
    window=$(DISPLAY=":$number" xdotool search --sync --onlyvisible --pid "$pid" | head -1)
    DISPLAY=":$number" xdotool windowfocus --sync "$window"
    kind=""
    case $state in
      play) DISPLAY=":$number" xdotool key --window "$window" shift+space; kind=sink-inputs ;;
      record) DISPLAY=":$number" xdotool key --window "$window" ctrl+r; kind=source-outputs ;;
      live) DISPLAY=":$number" xdotool key --window "$window" ctrl+l; kind=source-outputs ;;
    esac
    # The way out comes once the sound is under way on the server.
    if [ -n "$kind" ]; then
      for _ in $(seq 200); do [ "$(streams "$kind")" -gt 0 ] && break; sleep 0.02; done
    fi
    case $way in
      term) kill -TERM "$pid" ;;
      int) kill -INT "$pid" ;;
      windowclose) DISPLAY=":$number" xdotool windowclose "$window" 2> /dev/null ;;
      display) kill "$server"; wait "$server" 2> /dev/null; server="" ;;
    esac
    timeout 20 tail --pid="$pid" -f /dev/null || { echo "FAIL: $state, $way: still running"; kill -9 "$pid"; }
    wait "$pid"
    status=$?
    pid=""
    [ -n "$server" ] && { kill "$server"; wait "$server" 2> /dev/null; server=""; }
    expected_status=0 expected_err=""
    [ "$way" = display ] && expected_status=1 expected_err="qelm: the connection to the display was lost"
    if [ "$status" -ne "$expected_status" ] || [ "$(cat "$work/err")" != "$expected_err" ]; then
      echo "FAIL: $state, $way: exit status $status, standard error:"
      cat "$work/err"
      failures=$((failures + 1))
    fi
  done
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
