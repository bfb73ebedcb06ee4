#!/usr/bin/env bash
# Quitting while sound is under way, again and again (not part of `make test`): on its own X server
# and private sound server, qelm is started, given Shift+Space, Space, Ctrl+L or Ctrl+R, and then
# Ctrl+Q at once, or SIGTERM; every run must end with status 0. Prints each run that did not, and
# a count at the end.
#   soak_quit.sh QELM SAMPLE [RUNS]   (RUNS: 1000)
set -u
qelm="$1"
sample="$2"
runs="${3:-1000}"
here="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'kill ${pid:-} ${xserver:-} ${reader:-} ${feeder:-} 2>/dev/null; bash "$here/tests/sound/pulse_daemon.sh" stop "$work/pulse"; rm -rf "$work"' EXIT
bash "$here/tests/sound/pulse_daemon.sh" start "$work/pulse" || exit 1
export PULSE_SERVER="unix:$work/pulse/pulse.sock"
cat "$work/pulse/sink.fifo" > /dev/null &
reader=$!
python3 -c '
import sys, time
with open(sys.argv[1], "wb", buffering=0) as f:
    start, n = time.monotonic(), 0
    while True:
        f.write(b"\x10\x00" * 441); n += 1
        time.sleep(max(0.0, start + n * 0.01 - time.monotonic()))' "$work/pulse/source.fifo" &
feeder=$!
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xserver=$!
read -r number < "$work/display"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
keys=(shift+space space ctrl+l ctrl+r)
failed=0
for run in $(seq "$runs"); do
  "$qelm" "$sample" > "$work/out" 2>&1 &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  xdotool windowfocus --sync "$window" 2> /dev/null
  xdotool key --window "$window" "${keys[$((run % 4))]}"
  if [ $((run % 2)) -eq 0 ]; then
    xdotool key --window "$window" ctrl+q 2> /dev/null
  else
    kill -TERM "$pid"
  fi
  timeout 20 tail --pid="$pid" -f /dev/null || kill -9 "$pid"
  wait "$pid"
  status=$?
  pid=""
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    echo "run $run (${keys[$((run % 4))]}, $([ $((run % 2)) -eq 0 ] && echo Ctrl+Q || echo SIGTERM)): exit status $status"
    cat "$work/out"
  fi
done
echo "soak: $runs runs, $failed ended with a status other than 0"
[ "$failed" -eq 0 ]
